// Decoding a dump into gcrdump's view of its disk, and what it warns of.
#include "disk.hpp"

#include <array>

#include "dumpreport/report.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"

namespace gcrdump {

void decode_disk(rawdump::DumpView dump, const DecodeParts& parts, DecodedDisk& disk)
{
    disk.blocks = rawdump::choose_slot_blocks(dump);
    if (parts.revolutions) {
        std::array<std::uint8_t, gcr::MAX_CYCLE_LENGTH> revolution;
        for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
            SlotRead& read = disk.slot[slot];
            read = SlotRead{};
            read.block = disk.blocks.block[slot];
            const auto block = rawdump::slot_block(dump, disk.blocks, slot);
            if (block) {
                read.zone = rawdump::track_pair(dump, *read.block).zone();
                const std::size_t n = gcr::extract_track_cycle(revolution, *block);
                read.revolution.assign(revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(n));
            } else if (is_full_track_slot(slot)) {
                read.zone = gcr::standard_zone(track_of_slot(slot));
            }
        }
    }
    if (parts.sectors)
        rawdump::decode_disk_sectors(dump, disk.blocks, disk.sectors);
}

std::vector<std::string> decode_warnings(const DecodedDisk& disk, const DecodeParts& parts)
{
    std::vector<std::string> warnings;
    if (disk.blocks.by_walk)
        warnings.push_back(std::string("no track-table pair names a half track from 2 to 85; the full tracks take "
                                       "the blocks the converters' walk takes") +
                           (parts.revolutions ? ", and the half tracks none" : ""));
    if (!parts.sectors)
        return warnings;
    const gcr::FoundId& id = disk.sectors.id;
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
