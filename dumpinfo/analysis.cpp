/*
 * Examines a dump and fills a report on its tracks, its sectors and its remaining blocks. The disk
 * ID is settled first, because decoding sectors and spotting odd headers both depend on it. Then
 * the full tracks are read in order, the blocks they did not use are visited by position, and the
 * totals are added up last. One work area is shared throughout, so each block read or census
 * replaces the one before, and results must be copied into the report before the next step.
 */
#include "dumpinfo/analysis.hpp"

#include <algorithm>
#include <cstring>

#include "gcr/codec.hpp"
#include "maked64/maked64.hpp"
#include "makeg64/makeg64.hpp"

namespace dumpinfo {
namespace {

// The directory's first sector holds the disk name at this offset of its
// data, padded with shifted spaces.
constexpr std::size_t DISK_NAME_OFFSET = 0x90;
// The name ends at the first such byte, which is not copied.
constexpr std::uint8_t NAME_PADDING = 0xA0;
// Shifted letters, which a directory shows as capitals.
constexpr std::uint8_t SHIFTED_A = 0xC1, SHIFTED_Z = 0xDA;
constexpr char FIRST_PRINTABLE = 0x20, LAST_PRINTABLE = 0x7E;
constexpr char UNPRINTABLE = '?';

// One counter for each value a byte can take, so a damaged track number still indexes inside the
// table.
constexpr int TRACK_VALUES = 256;

// Records the block after a sync if it decodes to a header, and ignores it otherwise. The caller
// must make sure that a header's full length of GCR bytes can be read. Damaged headers are kept
// too, marked as not sound, and once the census is full later headers are dropped.
void note_header(const std::uint8_t* gcr, Census& census)
{
    HeaderBlock h{};
    decode_header_block(gcr, h);
    if (h[HEADER_MARK] != HEADER_BLOCK_MARKER || census.headers >= static_cast<int>(census.header.size()))
        return;
    HeaderSeen& seen = census.header[static_cast<std::size_t>(census.headers++)];
    seen.track = h[HEADER_TRACK];
    seen.sector = h[HEADER_SECTOR];
    seen.id = {h[HEADER_ID0], h[HEADER_ID1]};
    seen.sound = header_block_sound(h);
}

// Old entries stay in the header array, so only the first `headers` of them mean anything.
void clear(Census& census)
{
    census.syncs = 0;
    census.longest_stretch = 0;
    census.headers = 0;
}

// Fixed-size tally of the IDs that sound headers carry.
struct IdTally {
    int distinct = 0;
    std::array<DiskId, MAX_DISTINCT_IDS> id{};
    std::array<int, MAX_DISTINCT_IDS> count{};

    void add(const DiskId& seen)
    {
        for (int i = 0; i < distinct; ++i)
            if (id[static_cast<std::size_t>(i)] == seen) {
                ++count[static_cast<std::size_t>(i)];
                return;
            }
        // Once the table is full a new ID is dropped, while those already listed go on counting.
        if (distinct < MAX_DISTINCT_IDS) {
            id[static_cast<std::size_t>(distinct)] = seen;
            count[static_cast<std::size_t>(distinct++)] = 1;
        }
    }
    // The ID most headers carry, the first met among equals; false for none.
    bool most(DiskId& out) const
    {
        // The comparison is strict, so counts of 3, 5 and 5 give the second ID. With an empty
        // tally `out` is left untouched.
        int best = 0;
        for (int i = 0; i < distinct; ++i)
            if (count[static_cast<std::size_t>(i)] > best) {
                best = count[static_cast<std::size_t>(i)];
                out = id[static_cast<std::size_t>(i)];
            }
        return best > 0;
    }
};

using Work = AnalysisWork;

// The block the walk has just read: the walk's cursor has passed its pair.
int block_just_read(const TrackWalk& walk)
{
    // After track 1 is read from the first block the cursor is 18, and (18 - 16) / 2 - 1 gives
    // block 0. If a lower half track was passed over first, it is 20 and gives block 1.
    return static_cast<int>((walk.cursor - TRACK_TABLE_OFFSET) / TRACK_TABLE_PAIR_SIZE) - 1;
}

// Finds the ID the way the D64 converter does: the first header of track 18
// sector 0 in track 18's block.
bool id_from_track18(std::FILE* dump, const DumpHeader& header, Work& work, DiskId& id)
{
    seek_track18_block(dump, header);
    if (std::fread(work.block.data(), 1, work.block.size(), dump) != work.block.size())
        return false;
    return read_disk_id(work.block, id) != 0;
}

// Without a usable track 18, the ID most sound headers of the disk carry.
bool id_from_majority(std::FILE* dump, const DumpHeader& header, Work& work, DiskId& id)
{
    IdTally tally;
    // The attempt on track 18 has moved the stream, and the walk needs it back at the first block.
    seek_first_block(dump);
    TrackWalk walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        if (!read_track_block(dump, header, walk, t, work.block))
            break;
        const std::uint8_t* start = work.block.data();
        const std::uint8_t* end = nullptr;
        measure_track_cycle(start, end);
        census_revolution(start, end, work.scratch, work.census);
        for (int i = 0; i < work.census.headers; ++i) {
            const HeaderSeen& h = work.census.header[static_cast<std::size_t>(i)];
            // A header that fails its check may carry garbled ID bytes, so it gets no vote.
            if (h.sound)
                tally.add(h.id);
        }
    }
    return tally.most(id);
}

// Must be given a sector that decoded without error. A name that fills the field has no padding,
// so report.name needs room for one character more than DISK_NAME_LENGTH.
void take_name(const SectorBuffer& sector, DiskReport& report)
{
    std::size_t n = 0;
    for (; n < DISK_NAME_LENGTH; ++n) {
        // The added 1 steps over the byte that stands before the data in the sector buffer, so the
        // name starts at index 0x91.
        const std::uint8_t c = sector[1 + DISK_NAME_OFFSET + n];
        if (c == NAME_PADDING)
            break;
        // 0xC1 becomes A and 0xC2 becomes B, bytes from 0x20 to 0x7E stay as they are, and a byte
        // such as 0x05 is shown as a question mark.
        char shown = UNPRINTABLE;
        if (c >= SHIFTED_A && c <= SHIFTED_Z)
            shown = static_cast<char>('A' + (c - SHIFTED_A));
        else if (c >= static_cast<std::uint8_t>(FIRST_PRINTABLE) && c <= static_cast<std::uint8_t>(LAST_PRINTABLE))
            shown = static_cast<char>(c);
        report.name[n] = shown;
    }
    report.name[n] = '\0';
    report.has_name = true;
}

// Expects the track's block in work.block, with report.id and the track's sector count already
// filled in by analyse_dump.
void analyse_track(int t, const DumpHeader& header, int block, Work& work, DiskReport& report)
{
    TrackReport& tr = report.track[static_cast<std::size_t>(t)];
    tr.present = true;
    tr.block = block;
    // Block 17 has its pair at 16 + 2 * 17 = 50, the half track first and the density after it.
    const std::size_t pair = TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * static_cast<std::size_t>(block);
    tr.half_track = header[pair];
    tr.zone = header[pair + 1] & DENSITY_ZONE_MASK;

    // The cycle both converters find: its length is what the G64 converter
    // prints, and the sectors are decoded from it as the D64 converter does.
    const std::uint8_t* start = work.block.data();
    const std::uint8_t* end = nullptr;
    tr.revolution = measure_track_cycle(start, end);
    census_revolution(start, end, work.scratch, work.census);
    tr.syncs = work.census.syncs;
    tr.longest_stretch = work.census.longest_stretch;
    tr.formatted = tr.revolution != 0 && work.census.headers > 0;
    tr.past = compare_past_cycle(work.block, start, end);

    for (int i = 0; i < work.census.headers; ++i) {
        const HeaderSeen& h = work.census.header[static_cast<std::size_t>(i)];
        // Sectors count from 0, so on a track of 21 sectors a header naming sector 20 belongs and
        // one naming 21 is foreign. The count goes on past the list's capacity, so it can exceed
        // the number listed.
        if (h.track != t || h.sector >= tr.sectors) {
            if (tr.foreign < MAX_LISTED_FOREIGN)
                tr.foreign_listed[static_cast<std::size_t>(tr.foreign)] = {h.track, h.sector};
            ++tr.foreign;
        }
        if (h.sound && h.id != report.id) {
            ++report.headers_other_id;
            report.other_id_on[static_cast<std::size_t>(t)] = true;
        }
    }

    // Higher tracks keep the census results above but have no sector codes, which `decoded` tells
    // the reader of the report.
    if (t > HIGHEST_DECODED_TRACK)
        return;
    tr.decoded = true;
    for (int s = 0; s < tr.sectors; ++s) {
        const SectorErrorCode code = decode_sector(start, end, work.sector, t, s, report.id, nullptr);
        tr.code[static_cast<std::size_t>(s)] = code;
        // A sector counts as found when its header was met, even if its data then proved bad.
        // `good` is therefore never more than `found`.
        if (code != SectorErrorCode::header_not_found && code != SectorErrorCode::no_sync)
            ++tr.found;
        if (code == SectorErrorCode::sector_ok) {
            ++tr.good;
            if (t == DIRECTORY_TRACK && s == 0)
                take_name(work.sector, report);
        }
    }
}

// Reports on a block that no full track claimed. It is not decoded, and the headers in it only
// show which track it seems to hold.
void analyse_other_block(int k, const DumpHeader& header, Work& work, BlockReport& br)
{
    const std::size_t pair = TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * static_cast<std::size_t>(k);
    br.block = k;
    br.half_track = header[pair];
    br.zone = header[pair + 1] & DENSITY_ZONE_MASK;
    const std::uint8_t* start = work.block.data();
    const std::uint8_t* end = nullptr;
    br.revolution = measure_track_cycle(start, end);
    // Without a cycle there is no wrap to follow, so the whole block is scanned once from end to
    // end.
    br.syncs_in_revolution = br.revolution != 0;
    if (br.syncs_in_revolution)
        census_revolution(start, end, work.scratch, work.census);
    else
        census_stream(work.block.data(), work.block.data() + work.block.size(), work.census);
    br.syncs = work.census.syncs;

    std::array<int, TRACK_VALUES> named{};
    int best = 0;
    for (int i = 0; i < work.census.headers; ++i) {
        const std::uint8_t track = work.census.header[static_cast<std::size_t>(i)].track;
        // The leader changes only when a count passes the best so far. For headers naming 35, 36,
        // 36 it is 35 at first and 36 after the third. On a tie the track that reached the count
        // first stays.
        if (++named[track] > best) {
            best = named[track];
            br.headers_of = track;
        }
    }
}

} // namespace

void census_revolution(const std::uint8_t* start, const std::uint8_t* end, CensusScratch& scratch, Census& census)
{
    clear(census);
    const auto n = static_cast<std::size_t>(end - start);
    // An empty range leaves a cleared census, and the upper bound keeps the two copies within
    // twice the block size.
    if (n == 0 || n > TRACK_BLOCK_SIZE)
        return;
    std::memcpy(scratch.data(), start, n);
    std::memcpy(scratch.data() + n, start, n);
    // Scanning from the first copy on brings the scan into step with the
    // bytes whatever the revolution begins with; each sync of the disk is then
    // met once with its position after it in the second copy, and a sync
    // whose run crosses the wrap is seen whole.
    const std::uint8_t* const second = scratch.data() + n;
    const std::uint8_t* cursor = scratch.data();
    const std::uint8_t* first = nullptr;
    const std::uint8_t* previous = nullptr;
    while (seek_sync(cursor, scratch.data() + 2 * n)) {
        // Syncs that end in the first copy are skipped, or they would be counted twice.
        if (cursor < second)
            continue;
        if (first == nullptr)
            first = cursor;
        else
            census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(cursor - previous));
        // Stretches run from one sync end to the next. With n = 100 and syncs ending at 110 and
        // 170, the loop measures 60, and the wrap below gives 110 + 100 - 170 = 40.
        previous = cursor;
        ++census.syncs;
        // The same bytes in the first copy have the header's ten behind them.
        note_header(cursor - n, census);
    }
    // The stretch from the last sync round to the first.
    if (first != nullptr)
        census.longest_stretch =
            std::max(census.longest_stretch, static_cast<int>(first + n - previous));
}

void census_stream(const std::uint8_t* start, const std::uint8_t* end, Census& census)
{
    clear(census);
    // Here the bytes before the first sync and after the last count as stretches of their own, so
    // a block without syncs reports its whole length.
    const std::uint8_t* cursor = start;
    const std::uint8_t* previous = start;
    while (seek_sync(cursor, end)) {
        census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(cursor - previous));
        previous = cursor;
        ++census.syncs;
        // A sync too near the end still counts, but a header cut off by it is not read.
        if (end - cursor >= static_cast<std::ptrdiff_t>(HEADER_GCR_SIZE))
            note_header(cursor, census);
    }
    census.longest_stretch = std::max(census.longest_stretch, static_cast<int>(end - previous));
}

PastCycle compare_past_cycle(const TrackBlock& block, const std::uint8_t* cycle_start, const std::uint8_t* cycle_end)
{
    PastCycle past;
    const auto n = cycle_end - cycle_start;
    if (n <= 0)
        return past;
    const std::uint8_t* const block_end = block.data() + block.size();
    // Each byte is compared with the one a cycle earlier, not with the cycle itself. If A B C is
    // followed by A X C A B C, six bytes are compared and two differ: X against B, then B against
    // X. One bad byte can thus count twice.
    for (const std::uint8_t* p = cycle_end; p < block_end; ++p) {
        ++past.compared;
        if (*p != *(p - n))
            ++past.differ;
    }
    return past;
}

int longest_kept_revolution()
{
    return static_cast<int>(makeg64::G64_MAX_TRACK_SIZE);
}

int zone_capacity_of_track(int track)
{
    // Both converter tables are indexed from 0, but the zone table starts at track 1, hence the
    // subtraction.
    return makeg64::zone_capacity[static_cast<std::size_t>(makeg64::speed_zone_of_track[static_cast<std::size_t>(track - 1)])];
}

int sectors_of_track(int track)
{
    // This table is indexed by the track number itself, with no subtraction.
    return maked64::sectors_per_track[static_cast<std::size_t>(track)];
}

void analyse_dump(std::FILE* dump, const DumpHeader& header, AnalysisWork& work, DiskReport& report)
{
    report = DiskReport{};

    // Track 18 is tried first, and the slower search through the tracks runs only when it gives no
    // ID.
    if (id_from_track18(dump, header, work, report.id))
        report.id_source = IdSource::track18;
    else if (id_from_majority(dump, header, work, report.id))
        report.id_source = IdSource::majority;
    else
        report.id = {0, 0};

    std::array<bool, MAX_BLOCKS> taken{};
    seek_first_block(dump);
    TrackWalk walk;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        tr.standard_zone = makeg64::speed_zone_of_track[static_cast<std::size_t>(t - 1)];
        // Filled in before the read, so a track missing from the dump still adds its sectors to
        // the total below.
        tr.sectors = sectors_of_track(t);
        if (!read_track_block(dump, header, walk, t, work.block))
            continue;
        const int block = block_just_read(walk);
        // Marks the block so that the second pass does not report it again as a leftover.
        taken[static_cast<std::size_t>(block)] = true;
        analyse_track(t, header, block, work, report);
    }

    // Every other whole block: the half tracks the walk passed over and
    // whatever the dump holds beyond the last full track.
    for (int k = 0; k < MAX_BLOCKS; ++k) {
        if (taken[static_cast<std::size_t>(k)])
            continue;
        // The seek is absolute because taken blocks are skipped without being read, which leaves
        // the stream at no useful place.
        std::fseek(dump, static_cast<long>(DUMP_HEADER_SIZE + TRACK_BLOCK_SIZE * static_cast<std::size_t>(k)), SEEK_SET);
        // Blocks run to the end of the file, so the first one that is not whole ends the search.
        if (std::fread(work.block.data(), work.block.size(), 1, dump) != 1)
            break;
        analyse_other_block(k, header, work, report.other[static_cast<std::size_t>(report.blocks++)]);
    }

    bool beyond_formatted = false;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const TrackReport& tr = report.track[static_cast<std::size_t>(t)];
        // Missing or bad sectors up to this track keep the two sums apart. A formatted track above
        // it adds to neither, and is noted because a D64 would lose it.
        if (t <= D64_LAST_TRACK) {
            report.good_sectors += tr.good;
            report.total_sectors += tr.sectors;
        } else if (tr.formatted) {
            beyond_formatted = true;
        }
    }
    report.keeps_as_d64 = report.good_sectors == report.total_sectors && !beyond_formatted;
}

bool all_d64_sectors_good(const DiskReport& report)
{
    // Looks at the sectors alone, so it can be true while keeps_as_d64 is false because a higher
    // track is formatted.
    return report.good_sectors == report.total_sectors;
}

} // namespace dumpinfo
