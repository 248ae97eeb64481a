// Decoding a dump or a G64 image into gcrdump's view of its disk, and what
// it warns of.
#include "disk.hpp"

#include <array>
#include <memory>

#include "dumpreport/report.hpp"
#include "gcr/census.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/g64_reader.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "gcr/track.hpp"

namespace gcrdump {
namespace {

// A zone that was read wins. Otherwise the slot decides: slot 34 is even, so it is track 34 / 2 +
// 1 = 18 and takes that track's standard zone, while slot 35 is a half track and takes 0.
int slot_zone(std::optional<int> zone, std::size_t slot)
{
    if (zone)
        return *zone;
    return is_full_track_slot(slot) ? gcr::standard_zone(track_of_slot(slot)) : 0;
}

void decode_dump(rawdump::DumpView dump, const DecodeParts& parts, DecodedDisk& disk)
{
    // Chosen whatever parts are asked for, because the revolutions, the sectors and the warnings
    // all depend on it.
    disk.blocks = rawdump::choose_slot_blocks(dump);
    if (parts.revolutions) {
        // One buffer serves all the slots, so only the first n bytes belong to the current one;
        // what follows may be left from an earlier slot.
        std::array<std::uint8_t, gcr::MAX_CYCLE_LENGTH> revolution;
        for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
            SlotRead& read = disk.slot[slot];
            // Clears what an earlier decode into the same `disk` left, so a slot without a block
            // ends with an empty revolution.
            read = SlotRead{};
            read.block = disk.blocks.block[slot];
            const auto block = rawdump::slot_block(dump, disk.blocks, slot);
            read.zone = slot_zone(block ? std::optional(rawdump::track_pair(dump, *read.block).zone()) : std::nullopt,
                                  slot);
            if (block) {
                const std::size_t n = gcr::extract_track_cycle(revolution, *block);
                read.revolution.assign(revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(n));
            }
        }
    }
    // Works from the dump and the chosen blocks, not from the revolutions above, so either part
    // can be decoded alone.
    if (parts.sectors)
        rawdump::decode_disk_sectors(dump, disk.blocks, disk.sectors);
}

void decode_g64(std::span<const std::uint8_t> bytes, const DecodeParts& parts, DecodedDisk& disk)
{
    const gcr::G64Image image = gcr::read_g64(bytes);
    disk.blocks = rawdump::SlotBlocks{};
    if (parts.revolutions) {
        for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
            SlotRead& read = disk.slot[slot];
            read = SlotRead{};
            // An image may have fewer slots than G64_TRACK_SLOTS. The slots past its end get a
            // null pointer here, and so a fallback zone and an empty revolution.
            const gcr::G64Slot* s = slot < image.slots.size() ? &image.slots[slot] : nullptr;
            // The speed entry is a zone number only with this status; with another, slot_zone
            // falls back as for a missing slot.
            const bool zone = s != nullptr && gcr::g64_speed_status(image, *s) == gcr::G64SpeedStatus::zone;
            read.zone = slot_zone(zone ? std::optional(static_cast<int>(s->speed)) : std::nullopt, slot);
            if (s != nullptr && s->status == gcr::G64SlotStatus::present)
                read.revolution.assign(s->revolution.begin(), s->revolution.end());
        }
    }
    if (parts.sectors) {
        const auto prepared = std::make_unique<gcr::PreparedTrack>();
        const auto census = std::make_unique<gcr::Census>();
        const auto g64 = std::make_unique<gcr::G64Disk>();
        // The sectors are decoded from the image itself, so this does not need the revolutions
        // part. The ID, the extended flag and the tracks are then copied out, and the working
        // objects are freed at the end of the block.
        gcr::decode_g64_disk(image, *g64, *prepared, *census);
        disk.sectors.id = g64->id;
        disk.sectors.extended = g64->extended;
        disk.sectors.track = g64->track;
    }
}

} // namespace

void decode_disk(const LoadedInput& input, const DecodeParts& parts, DecodedDisk& disk)
{
    switch (input.kind) {
    case InputKind::dump: decode_dump(input.dump(), parts, disk); return;
    case InputKind::g64: break;
    }
    decode_g64(input.bytes(), parts, disk);
}

std::vector<std::string> decode_warnings(const DecodedDisk& disk, const DecodeParts& parts)
{
    std::vector<std::string> warnings;
    if (disk.blocks.by_walk)
        warnings.push_back(std::string("no track-table pair names a half track from 2 to 85; the full tracks take "
                                       "the blocks the converters' walk takes") +
                           (parts.revolutions ? ", and the half tracks none" : ""));
    // Without the sectors part `disk.sectors` was not filled by this decode, so its ID source must
    // not be read.
    if (!parts.sectors)
        return warnings;
    const gcr::FoundId& id = disk.sectors.id;
    // An ID from track 18 is the normal case and gives no warning; the other two sources name the
    // ID that was used, since the sectors' results depend on it.
    switch (id.source) {
    case gcr::IdSource::track18:
        break;
    case gcr::IdSource::majority:
        warnings.push_back("track 18 holds no header of sector 0; sectors decoded against " +
                           dumpreport::id_text(id.id) + ", the ID most headers carry");
        break;
    case gcr::IdSource::none:
        warnings.push_back("no header carries a disk ID; sectors decoded against " + dumpreport::id_text(id.id));
        break;
    }
    return warnings;
}

} // namespace gcrdump
