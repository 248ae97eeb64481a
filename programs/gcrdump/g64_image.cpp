// Laying out the G64 image of a decoded disk with the library's G64 layout.
#include "g64_image.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <vector>

#include "gcr/g64_layout.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "wording.hpp"

namespace gcrdump {

// Works in two passes. The first settles what each slot keeps and records the facts the command
// reports; only then is the number of records known, so that the offsets can be set, the buffer
// sized and the second pass lay the records.
G64Image make_g64_image(const std::array<SlotRead, gcr::G64_TRACK_SLOTS>& slots,
                        std::optional<std::size_t> max_track_size)
{
    G64Image image;
    for (const SlotRead& s : slots)
        image.longest = std::max(image.longest, s.revolution.size());
    // With no size asked for, a longest revolution of 7700 gives 7928 and one of 8000 gives 8000,
    // so nothing is cut. If 7900 is asked for, the one of 8000 loses its last 100 bytes.
    image.max_track_size = max_track_size.value_or(std::max(gcr::G64_MAX_TRACK_SIZE, image.longest));
    assert(image.max_track_size <= gcr::G64_LARGEST_STATED_SIZE);

    // What each slot's record keeps, laid out at once into its own area,
    // room for the filler or the whole revolution, whichever is longer.
    std::vector<std::vector<std::uint8_t>> areas(gcr::G64_TRACK_SLOTS);
    std::array<bool, gcr::G64_TRACK_SLOTS> has_record{};
    gcr::G64Table speeds{};
    bool all_read = true, any_cut = false;
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        const SlotRead& read = slots[slot];
        G64SlotFacts& facts = image.slot[slot];
        facts.block = read.block;
        facts.revolution = read.revolution.size();
        areas[slot].assign(read.revolution.begin(), read.revolution.end());
        areas[slot].resize(std::max(facts.revolution, image.max_track_size));
        if (is_full_track_slot(slot)) {
            const int track = track_of_slot(slot);
            const gcr::G64Track kept =
                gcr::g64_full_track_keeps(facts.revolution, track, image.max_track_size, areas[slot]);
            facts.length = kept.length;
            facts.filler = kept.filler;
            facts.cut = kept.cut;
            ++image.tracks;
            image.fillers += kept.filler ? 1 : 0;
            // A filler on track 36 or above is counted but does not spoil `clean`; a filler on
            // track 35 does.
            if (track <= gcr::STANDARD_TRACKS && kept.filler)
                all_read = false;
        } else if (facts.revolution != 0) {
            facts.cut = facts.revolution > image.max_track_size;
            facts.length = std::min(facts.revolution, image.max_track_size);
            ++image.half_tracks;
        }
        // This tests whether a length was set, not whether it is zero. A half track without a
        // revolution stops here, and its zone, speed and record flag keep their zero values.
        if (!facts.length)
            continue;
        facts.zone = read.zone;
        any_cut = any_cut || facts.cut;
        has_record[slot] = true;
        speeds[slot] = static_cast<std::uint32_t>(facts.zone);
    }
    // A cut half track makes the image unclean too, though a missing one does not.
    image.clean = all_read && !any_cut;

    const gcr::G64Table offsets = gcr::g64_offsets(has_record, image.max_track_size);
    const gcr::G64Header header = gcr::g64_header(gcr::G64_TRACK_SLOTS, image.max_track_size);
    const std::size_t record_size = gcr::g64_record_size(image.max_track_size);
    const auto records = static_cast<std::size_t>(std::count(has_record.begin(), has_record.end(), true));
    // Empty slots take no room: two records at a largest size of 7928 add 2 * 7930 = 15860 bytes
    // after the first track offset.
    image.bytes.resize(gcr::G64_FIRST_TRACK_OFFSET + records * record_size);
    std::copy(header.begin(), header.end(), image.bytes.begin());
    auto tables = std::span(image.bytes).subspan(gcr::G64_HEADER_SIZE);
    gcr::store_le32(offsets, tables);
    gcr::store_le32(speeds, tables.subspan(gcr::G64_TABLE_SIZE));
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        if (!has_record[slot])
            continue;
        // The length can be dereferenced because has_record is set only for slots that have one.
        // Taking the first bytes of the area is what actually cuts a long revolution.
        const auto record = std::span(image.bytes).subspan(offsets[slot], record_size);
        gcr::lay_g64_record(std::span(areas[slot]).first(*image.slot[slot].length), record);
    }
    return image;
}

// Fillers are part of the track count, so "42 tracks (3 fillers)" means 39 revolutions. The
// longest revolution is the length before any cut.
std::string g64_summary(const G64Image& image)
{
    std::string summary = counted(image.tracks, "track", "tracks");
    if (image.fillers != 0)
        summary += " (" + counted(image.fillers, "filler", "fillers") + ")";
    summary += ", " + counted(image.half_tracks, "half track", "half tracks");
    summary += image.longest != 0 ? ", longest revolution " + std::to_string(image.longest) : ", no revolution";
    return summary;
}

} // namespace gcrdump
