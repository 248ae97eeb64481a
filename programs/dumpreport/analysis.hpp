// The health of a raw track dump, as facts a person preserving the disk
// weighs before choosing an image type: for every full track the revolution
// the converters would find, its syncs, its sectors' codes exactly as the D64
// converter decodes them, headers that belong elsewhere and whether the read
// past the revolution agrees with it; for every other block its revolution
// and whose headers it holds; and the disk's ID and name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "dump/disk_id.hpp"
#include "dump/dump.hpp"
#include "gcr/census.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"
#include "gcr/sync.hpp"
#include "gcr/track.hpp"

namespace dumpreport {

using gcr::DiskId;
using gcr::SectorErrorCode;

// Full tracks the walk visits, as the G64 converter does.
inline constexpr int LAST_TRACK = gcr::LAST_TRACK;
// Tracks a D64 image keeps; the disk is judged by these.
inline constexpr int D64_LAST_TRACK = gcr::STANDARD_TRACKS;
inline constexpr int MAX_SECTORS = gcr::MAX_SECTORS_PER_TRACK;
// Blocks whose track-table pair lies inside the header.
inline constexpr int MAX_BLOCKS = static_cast<int>(rawdump::TABLE_BLOCKS);
// Foreign headers listed by number per track; the rest are only counted.
inline constexpr int MAX_LISTED_FOREIGN = 16;
// Distinct disk IDs told apart when the majority ID is sought.
inline constexpr int MAX_DISTINCT_IDS = 64;

// Bytes compared and bytes that differ when the block past the revolution's end is
// laid over the block from the revolution's start: a second read of the same disk
// surface, which differs where bits are weak or the read was unstable.
struct PastCycle {
    int compared = 0;
    int differ = 0;
};
PastCycle compare_past_cycle(gcr::BlockView block, const gcr::PreparedTrack& revolution);

struct ForeignHeader {
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
};

struct TrackReport {
    bool present = false; // the walk found a whole block for the track
    int block = 0;
    int half_track = 0;   // from the block's own track-table pair
    int zone = 0;         // density zone of that pair
    int standard_zone = 0;
    int revolution = 0;   // what the G64 converter prints; 0 for none
    int syncs = 0;
    int longest_stretch = 0;
    bool formatted = false;
    bool decoded = false; // tracks up to 40 have their sectors decoded
    int sectors = 0;
    int found = 0;
    int good = 0;
    std::array<SectorErrorCode, MAX_SECTORS> code{};
    int foreign = 0;
    std::array<ForeignHeader, MAX_LISTED_FOREIGN> foreign_listed{};
    PastCycle past{};
};

struct BlockReport {
    int block = 0;
    int half_track = 0;
    int zone = 0;
    int revolution = 0;
    int syncs = 0;
    bool syncs_in_revolution = false; // else counted through the whole block
    int headers_of = 0;               // track most of its headers name; 0 for none
};

using rawdump::IdSource;

struct DiskReport {
    std::array<TrackReport, LAST_TRACK + 1> track{}; // index by track number
    int blocks = 0;
    std::array<BlockReport, MAX_BLOCKS> other{};     // blocks the walk passed over or left
    DiskId id{};
    IdSource id_source = IdSource::none;
    int headers_other_id = 0;                        // sound headers whose ID is not `id`
    std::array<bool, LAST_TRACK + 1> other_id_on{};  // tracks holding such headers
    bool has_name = false;
    std::array<char, gcr::DISK_NAME_LENGTH + 1> name{};   // printable, zero-terminated
    int good_sectors = 0;                            // of tracks 1 to 35
    int total_sectors = 0;
    bool keeps_as_d64 = false;
};

// Buffers of one analysis, owned by the caller for the whole run.
struct AnalysisWork {
    gcr::PreparedTrack track;
    gcr::Census census;
    gcr::TrackSectors sectors;
};

// Analyses `dump`, whose header has been checked: finds the disk ID as the
// D64 converter does, walks the full tracks as both converters do, decoding
// each sector with the converter's own functions, then looks at every block
// the walk did not take.
void analyse_dump(rawdump::DumpView dump, AnalysisWork& work, DiskReport& report);

// True when every sector of tracks 1 to 35 decoded good.
bool all_d64_sectors_good(const DiskReport& report);

} // namespace dumpreport
