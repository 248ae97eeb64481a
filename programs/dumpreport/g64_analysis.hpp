// The health of a G64 image from any writer, told as the dump report tells
// a dump's, with what applies to an image: for every full track the
// record's revolution, its syncs and stretches, its sectors' codes as the
// image's disk is decoded (gcr/g64_disk.hpp), headers that belong
// elsewhere, and why a track is not present; the speed entries; the half
// tracks' revolutions and whose headers they hold; the disk's ID and name.
// A dump's own facts (blocks, track-table pairs, the read past the
// revolution, what the converters do with it) have no place here.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dumpreport/analysis.hpp"
#include "gcr/g64_format.hpp"
#include "gcr/g64_reader.hpp"

namespace dumpreport {

// A slot of slots 0 to 83 as the image gives it.
struct G64SlotReport {
    bool exists = false; // the header counts the slot
    gcr::G64SlotStatus status = gcr::G64SlotStatus::empty;
    std::uint32_t speed = 0;
    gcr::G64SpeedStatus speed_status = gcr::G64SpeedStatus::zone;
    std::size_t length = 0; // the record's length, when present
};

// The odd slot of a half track that holds a record: its revolution's syncs
// and the track its headers name (nothing of them for a record too long to
// decode).
struct G64HalfTrackReport {
    std::size_t slot = 0;
    bool decoded = false;
    int syncs = 0;
    int headers_of = 0; // the track most of its headers name; 0 for none
};

struct G64Report {
    // The facts a dump's report gives that apply to an image: for each
    // full track, `present`, `standard_zone`, `revolution` (the record's
    // length), `too_long`, syncs, stretch, `formatted`, sectors, codes and
    // foreign headers; the ID and where it came from, the headers carrying
    // another, the name, good sectors, ratios and what a D64 would lose.
    // (`zone` is the speed entry's when it names one.)
    DiskReport disk;
    std::uint8_t version = 0;
    std::size_t slot_count = 0;
    std::size_t max_track_size = 0;
    std::array<G64SlotReport, gcr::G64_TRACK_SLOTS> slot{};
    // The half tracks that hold a record, in slot order.
    int half_tracks = 0;
    std::array<G64HalfTrackReport, gcr::G64_TRACK_SLOTS / 2> half_track{};
};

// Analyses `image`, whose header and tables are whole (header ok): the ID
// as the image's disk is read, then each full track's record prepared and
// decoded as the commands decode it, then the half tracks' records, and
// what a D64 of the disk would lose. Reads only inside the image.
void analyse_g64(const gcr::G64Image& image, AnalysisWork& work, G64Report& report);

} // namespace dumpreport
