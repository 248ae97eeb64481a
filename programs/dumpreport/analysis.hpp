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
#include <optional>
#include <span>
#include <string>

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
// A regularly formatted track has two syncs per sector: one in front of
// its header block, one in front of its data block.
inline constexpr int SYNCS_PER_SECTOR = 2;
// A disk formatted in one pass by one drive has the same ratio of
// revolution length to zone capacity on every track, since the motor turns
// at one speed for all of them, within a few tenths of a per cent; tracks
// whose ratios spread further were written at densities of their own.
inline constexpr int MAX_RATIO_SPREAD_TENTHS = 5;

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
    // A G64 record too long to decode (over TRACK_BLOCK_SIZE bytes): its
    // revolution's length is known, nothing else. Never so in a dump.
    bool too_long = false;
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

using gcr::IdSource;

// Where the D64 converter stops on the dump, before any write can fail.
enum class Maked64Stop {
    none,
    at_track18, // the track-18 rule's block gives no ID (DiskReport::track18 tells why)
    in_walk,    // the walk finds no whole block for a track of 1 to 35
};

// Revolution length against the standard zone's capacity, in tenths of a
// per cent, lowest and highest over tracks 1 to 35 with a revolution.
struct RatioRange {
    int min_tenths = 0;
    int max_tenths = 0;
};

// What a D64 image would lose of the disk; each one is a reason for a G64.
enum class Loss {
    bad_sectors,       // a sector of tracks 1 to 35 not good, or its track not in the dump
    maked64_stops,     // the D64 converter would make no whole image
    formatted_beyond,  // a track beyond 35 is formatted
    ratio_spread,      // the revolution ratios spread more than one drive's
    syncs_unlike,      // a revolution without two syncs per sector
    foreign_headers,   // headers that belong to another track or sector
    differs_past,      // the read past the revolution does not repeat it
};
inline constexpr std::size_t LOSS_KINDS = static_cast<std::size_t>(Loss::differs_past) + 1;

struct DiskReport {
    std::array<TrackReport, LAST_TRACK + 1> track{}; // index by track number
    int blocks = 0;
    std::array<BlockReport, MAX_BLOCKS> other{};     // blocks the walk passed over or left
    DiskId id{};
    IdSource id_source = IdSource::none;
    rawdump::Track18Id track18{};                    // what the D64 converter's rule found
    int headers_other_id = 0;                        // sound headers whose ID is not `id`
    std::array<bool, LAST_TRACK + 1> other_id_on{};  // tracks holding such headers
    bool has_name = false;
    std::array<char, gcr::DISK_NAME_LENGTH + 1> name{};   // printable, zero-terminated
    int good_sectors = 0;                            // of tracks 1 to 35
    int total_sectors = 0;
    Maked64Stop maked64_stop = Maked64Stop::none;
    int maked64_stop_track = 0;                      // the track, for in_walk
    std::optional<RatioRange> ratio;                 // none without a revolution on tracks 1 to 35
    // From the file's size; nothing when it is not known (not a regular file).
    std::optional<rawdump::PastTable> past_table;
    std::array<bool, LOSS_KINDS> loss{};             // index by Loss
    bool keeps_as_d64 = false;                       // no loss at all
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
// the walk did not take, and weighs what a D64 would lose. `file_size` is
// the dump file's size when it is known; only it tells of blocks past the
// track table, which are never read.
void analyse_dump(rawdump::DumpView dump, std::optional<std::uintmax_t> file_size, AnalysisWork& work,
                  DiskReport& report);

// The steps of an analysis that every kind of input shares, for the
// analysis of a G64 image (g64_analysis.hpp):
//
// A report with nothing found yet: every track's standard zone and sector
// count, nothing present.
void start_disk_report(DiskReport& report);
// The facts of full track `t` from the revolution prepared in `work.track`,
// whose length is in the track's `revolution` already: census, syncs and
// stretch, whether it is formatted, foreign headers and headers of another
// ID than `report.id`, and on tracks up to 40 every sector's code against
// that ID (and the disk name from track 18 sector 0).
void analyse_revolution(int t, AnalysisWork& work, DiskReport& report);
// The track that most header blocks of `census` name, the first met among
// equals; 0 for none.
int track_most_headers_name(const gcr::Census& census);
// Once every track is analysed: the good sectors of tracks 1 to 35, the
// revolution ratios and what a D64 would lose (by `maked64_stop` too,
// which the caller foresees first where it applies).
void weigh_disk(DiskReport& report);

// A revolution's length against its zone's capacity, in tenths of a per
// cent rounded half up, so every place shows the same figure.
int capacity_tenths(int revolution, int capacity);

// The facts of a track of 1 to 35 that a D64 image loses: a revolution
// whose sync count is not SYNCS_PER_SECTOR per sector, headers that belong
// elsewhere, and a read past the revolution that differs from it.
bool syncs_unlike_sectors(const TrackReport& tr);
bool holds_foreign_headers(const TrackReport& tr);
bool differs_past_revolution(const TrackReport& tr);

// True when a D64 of the disk loses `loss`.
bool loses(const DiskReport& report, Loss loss);

// A disk name as reports show it: up to its first padding byte, shifted
// letters as capitals, other bytes outside printable ASCII as '?'.
std::string disk_name_text(std::span<const std::uint8_t, gcr::DISK_NAME_LENGTH> name);

// True when every sector of tracks 1 to 35 decoded good and the D64
// converter would convert the dump: what the status reports as good.
bool d64_converts_clean(const DiskReport& report);

} // namespace dumpreport
