#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <random>
#include <vector>

#include "fixture.hpp"
#include "gcr/codec.hpp"
#include "gcr/sync.hpp"

namespace {

using fixture::Bytes;

const DiskId ID = {0x41, 0x42};

// ---- seek_sync ------------------------------------------------------------

struct SeekCase {
    const char* what;
    Bytes bytes;       // the buffer; only its first `end` bytes may be read
    std::size_t cursor;
    std::size_t end;
    int result;
    std::size_t after; // cursor afterwards, as an offset
};

TEST(SeekSync, Table)
{
    const SeekCase cases[] = {
        {"lead byte 0x57 and one 0xFF", {0x57, 0xFF, 0xFE}, 0, 3, 1, 2},
        {"lead byte 0x03 and one 0xFF", {0x03, 0xFF, 0x00}, 0, 3, 1, 2},
        {"low bits 10 do not lead", {0x56, 0xFF, 0xFE}, 0, 3, 0, 3},
        {"low bits 01 do not lead", {0x55, 0xFF, 0xFE}, 0, 3, 0, 3},
        {"low bits 00 do not lead", {0x54, 0xFF, 0xFE}, 0, 3, 0, 3},
        {"two 0xFF are a sync by themselves", {0x56, 0xFF, 0xFF, 0x52}, 0, 4, 1, 3},
        {"cursor on the first 0xFF of a run of three", {0x00, 0xFF, 0xFF, 0xFF, 0x52}, 1, 5, 1, 4},
        {"cursor on the last 0xFF of a run", {0xFF, 0xFF, 0xFF, 0x52, 0x55, 0x55}, 2, 6, 0, 6},
        {"run reaching end", {0x55, 0xFF, 0xFF, 0xFF}, 0, 4, 0, 4},
        {"run ending one byte before end", {0x55, 0xFF, 0xFF, 0xFF, 0x52}, 0, 5, 1, 4},
        {"run cut by end, more 0xFF behind end", {0x57, 0xFF, 0xFF, 0xFF, 0x52}, 0, 2, 0, 2},
        {"lead byte just before end", {0x57, 0xFF, 0x52}, 0, 1, 0, 1},
        {"cursor at end - 1", {0x57, 0xFF, 0xFF, 0x52}, 3, 4, 0, 4},
        {"cursor at end", {0x57, 0xFF, 0xFF, 0x52}, 4, 4, 0, 4},
        {"cursor beyond end", {0x57, 0xFF, 0xFF, 0x52, 0x57, 0xFF, 0x52}, 6, 4, 0, 4},
        {"sync further on", {0x55, 0x55, 0x54, 0x57, 0xFF, 0x5A, 0x55}, 0, 7, 1, 5},
        {"no 0xFF at all", {0x57, 0x57, 0x57, 0x57}, 0, 4, 0, 4},
        {"empty range", {}, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Exact-size heap copy when end is the buffer's end, so that a read
        // at or beyond end is an error the sanitizer reports.
        const auto copy = std::make_unique<std::uint8_t[]>(c.bytes.size());
        std::copy(c.bytes.begin(), c.bytes.end(), copy.get());
        const std::uint8_t* base = copy.get();
        const std::uint8_t* cursor = base + c.cursor;
        EXPECT_EQ(seek_sync(cursor, base + c.end), c.result) << c.what;
        EXPECT_EQ(cursor - base, static_cast<std::ptrdiff_t>(c.after)) << c.what;
    }
}

TEST(SeekSync, LoopVisitsEverySyncInTurn)
{
    // 0x55 ends each run, so the runs are told apart; the last run reaches
    // end and is no sync.
    const Bytes bytes = {0x55, 0xFF, 0xFF, 0x52, 0x57, 0xFF, 0x55, 0xFF, 0x56, 0xFF, 0xFF, 0xFF, 0x4A, 0x55, 0xFF, 0xFF};
    const std::vector<std::ptrdiff_t> expected = {3, 6, 12};
    std::vector<std::ptrdiff_t> seen;
    const std::uint8_t* cursor = bytes.data();
    while (seek_sync(cursor, bytes.data() + bytes.size()))
        seen.push_back(cursor - bytes.data());
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(cursor, bytes.data() + bytes.size());
}

// ---- the layout of the fixture's regular tracks ---------------------------

// A sector image is 361 bytes with syncs at 0 and 24, each 5 bytes of 0xFF;
// regular tracks put 4 gap bytes between sectors, sector 0 first.
constexpr std::size_t IMAGE = 361, SECTOR_PITCH = IMAGE + 4, SYNC = 5, DATA_SYNC_AT = 24;

struct Sync {
    std::size_t first; // first 0xFF
    std::size_t after; // position after the run
};

std::vector<Sync> regular_syncs(int sectors)
{
    std::vector<Sync> syncs;
    for (int s = 0; s < sectors; ++s) {
        const std::size_t at = static_cast<std::size_t>(s) * SECTOR_PITCH;
        syncs.push_back({at, at + SYNC});
        syncs.push_back({at + DATA_SYNC_AT, at + DATA_SYNC_AT + SYNC});
    }
    return syncs;
}

// Where the cycle of a block read from `start` into a regular track begins,
// as an offset into the block: the block's first byte when it stands right
// after a sync, else the position after the first sync that the block shows
// whole (a run of at least two 0xFF, as every byte before a run is a gap byte).
std::size_t expected_cycle_start(const std::vector<Sync>& syncs, std::size_t length, std::size_t start)
{
    for (const auto& s : syncs)
        if (s.after == start)
            return 0;
    std::size_t best = length * 2;
    for (const auto& s : syncs)
        for (const std::size_t after : {s.after, s.after + length}) {
            const std::size_t first = after - SYNC;
            const std::size_t seen_from = std::max(first, start);
            if (after >= start && after - seen_from >= 2)
                best = std::min(best, after - start);
        }
    return best;
}

struct RegularTrack {
    int track;
    std::size_t length;
};

const RegularTrack REGULAR_TRACKS[] = {{1, 7692}, {18, 7142}, {25, 6666}, {31, 6250}};

// Start offsets of a read: at and inside sector 0's syncs and header block,
// inside later sectors and the long gap behind the last one.
std::vector<std::size_t> start_offsets(std::size_t length, int sectors)
{
    const std::size_t last = static_cast<std::size_t>(sectors - 1) * SECTOR_PITCH;
    std::vector<std::size_t> starts = {0, 1, 2, 3, 4, 5, 6, 9, 14, 15, 24, 27, 28, 29, 30, 200, 354, 360, 364,
                                       SECTOR_PITCH + 3, SECTOR_PITCH + 8, 5 * SECTOR_PITCH + 28,
                                       last + 29, last + 360, length - 20, length - 1};
    for (std::size_t k = 1; k < 40; ++k)
        starts.push_back((k * 977) % length);
    return starts;
}

TEST(MeasureTrackCycle, RegularTracksFromManyStarts)
{
    for (const auto& t : REGULAR_TRACKS) {
        const Bytes revolution = fixture::regular_track(t.track, ID);
        ASSERT_EQ(revolution.size(), t.length);
        const auto syncs = regular_syncs(fixture::sector_count(t.track));
        for (const std::size_t start : start_offsets(t.length, fixture::sector_count(t.track))) {
            const TrackBlock block = fixture::block_from_revolution(revolution, start);
            const std::uint8_t* cursor = block.data();
            const std::uint8_t* end = nullptr;
            const int length = measure_track_cycle(cursor, end);
            EXPECT_EQ(length, static_cast<int>(t.length)) << "track " << t.track << " start " << start;
            EXPECT_EQ(cursor - block.data(),
                      static_cast<std::ptrdiff_t>(expected_cycle_start(syncs, t.length, start)))
                << "track " << t.track << " start " << start;
            EXPECT_EQ(end - cursor, length) << "track " << t.track << " start " << start;
        }
    }
}

TEST(MeasureTrackCycle, BlockStartsAtASync)
{
    struct Case {
        const char* what;
        std::size_t start; // into track 18's revolution
        std::size_t cycle_start;
    };
    const Case cases[] = {
        {"right after sector 0's sync", 5, 0},
        {"right after sector 0's data sync", 29, 0},
        {"on the first of five 0xFF", 0, 5},
        {"on the last two 0xFF", 3, 2},
        {"on the last 0xFF only", 4, 25},
        {"on the last 0xFF of the data sync", 28, SECTOR_PITCH + SYNC - 28},
    };
    const Bytes revolution = fixture::regular_track(18, ID);
    for (const auto& c : cases) {
        const TrackBlock block = fixture::block_from_revolution(revolution, c.start);
        const std::uint8_t* cursor = block.data();
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(measure_track_cycle(cursor, end), 7142) << c.what;
        EXPECT_EQ(cursor - block.data(), static_cast<std::ptrdiff_t>(c.cycle_start)) << c.what;
    }
}

TEST(ExtractTrackCycle, RegularTracksBeginWithSector0Sync)
{
    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
    for (const auto& t : REGULAR_TRACKS) {
        // The fixture lays sector 0's sync at the revolution's first byte.
        const Bytes revolution = fixture::regular_track(t.track, ID);
        for (const std::size_t start : start_offsets(t.length, fixture::sector_count(t.track))) {
            const TrackBlock block = fixture::block_from_revolution(revolution, start);
            dest.fill(0xEE);
            ASSERT_EQ(extract_track_cycle(dest, block), t.length) << "track " << t.track << " start " << start;
            EXPECT_TRUE(std::equal(revolution.begin(), revolution.end(), dest.begin()))
                << "track " << t.track << " start " << start;
            EXPECT_EQ(dest[t.length], 0xEE) << "track " << t.track << " start " << start;
        }
    }
}

TEST(MeasureTrackCycle, AlikeDataBlocksStillMeasure)
{
    // Every sector carries the same data, so the seven bytes after each data
    // sync match those of every other sector; only the header blocks differ.
    std::vector<Bytes> sectors;
    for (int s = 0; s < 19; ++s)
        sectors.push_back(fixture::sector_image(fixture::data_block(7), 18, s, ID));
    const Bytes revolution = fixture::track_from_sectors(sectors, 7142);
    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
    // Starts inside header blocks make the first cycle start a data sync.
    for (const std::size_t start : {std::size_t{10}, SECTOR_PITCH + 10, 7 * SECTOR_PITCH + 12, std::size_t{29}}) {
        const TrackBlock block = fixture::block_from_revolution(revolution, start);
        const std::uint8_t* cursor = block.data();
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(measure_track_cycle(cursor, end), 7142) << "start " << start;
        ASSERT_EQ(extract_track_cycle(dest, block), 7142u) << "start " << start;
        EXPECT_TRUE(std::equal(revolution.begin(), revolution.end(), dest.begin())) << "start " << start;
    }
}

// ---- blocks without a revolution, and repeat distances --------------------

struct NoCycleCase {
    const char* what;
    TrackBlock block;
};

TrackBlock filled(std::uint8_t value)
{
    TrackBlock b;
    b.fill(value);
    return b;
}

TrackBlock random_block(std::uint32_t seed)
{
    std::mt19937 random(seed);
    TrackBlock b;
    for (auto& byte : b)
        byte = static_cast<std::uint8_t>(random());
    return b;
}

TEST(MeasureTrackCycle, BlocksWithoutRevolution)
{
    auto cases = std::make_unique<std::vector<NoCycleCase>>();
    cases->push_back({"only 0xFF", filled(0xFF)});
    cases->push_back({"only 0x55", filled(0x55)});
    cases->push_back({"only 0x00", filled(0x00)});
    cases->push_back({"random bytes", random_block(1)});
    cases->push_back({"random bytes again", random_block(2)});
    cases->push_back({"noise without sync", fixture::block_from_revolution(fixture::syncless_noise(8192, 3), 0)});
    for (const auto& c : *cases) {
        const std::uint8_t* cursor = c.block.data();
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(measure_track_cycle(cursor, end), 0) << c.what;
        EXPECT_EQ(cursor, c.block.data()) << c.what;
        EXPECT_EQ(end, cursor) << c.what;
        static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
        dest.fill(0xEE);
        EXPECT_EQ(extract_track_cycle(dest, c.block), 0u) << c.what;
        EXPECT_TRUE(std::all_of(dest.begin(), dest.end(), [](std::uint8_t b) { return b == 0xEE; })) << c.what;
    }
}

// A revolution of `length` bytes made of `sectors` regular sector images.
Bytes short_revolution(int sectors, std::size_t length)
{
    std::vector<Bytes> images;
    for (int s = 0; s < sectors; ++s)
        images.push_back(fixture::sector_image(fixture::disk_data_block(5, s), 5, s, ID));
    return fixture::track_from_sectors(images, length);
}

struct RepeatCase {
    std::size_t distance;
    int sectors;
    int measured;
};

TEST(MeasureTrackCycle, RepeatDistances)
{
    const RepeatCase cases[] = {
        {3000, 8, 0},    // 6000 too short, 9000 too long
        {6010, 16, 0},   // shorter than any cycle, twice it too long
        {3100, 8, 6200}, // two revolutions make one cycle
        {6018, 16, 6018},
    };
    for (const auto& c : cases) {
        const Bytes revolution = short_revolution(c.sectors, c.distance);
        for (const std::size_t start : {std::size_t{0}, std::size_t{5}, std::size_t{100}, c.distance - 3}) {
            const TrackBlock block = fixture::block_from_revolution(revolution, start);
            const std::uint8_t* cursor = block.data();
            const std::uint8_t* end = nullptr;
            EXPECT_EQ(measure_track_cycle(cursor, end), c.measured) << c.distance << " from " << start;
            EXPECT_EQ(end - cursor, c.measured) << c.distance << " from " << start;
        }
    }
}

// ---- how far into the block a cycle may start -----------------------------

struct BoundCase {
    const char* what;
    Bytes revolution;
    std::size_t sync_after; // position after the sync that the cycle should start at
    std::size_t lead;       // bytes of the block in front of that position
    int measured;
};

Bytes single_sync_revolution(std::size_t length, const Bytes& behind_sync)
{
    Bytes r = fixture::syncless_noise(length, 11);
    std::fill_n(r.begin(), SYNC, 0xFF);
    std::copy(behind_sync.begin(), behind_sync.end(), r.begin() + SYNC);
    return r;
}

TEST(MeasureTrackCycle, LatestCycleStart)
{
    const Bytes long_track = fixture::regular_track(1, ID, 7992);
    const Bytes lone_sync = single_sync_revolution(6506, {});
    // Sector 3's header sync: the bytes before it, back to sector 2's data
    // block, hold no sync.
    const std::size_t sector3 = 3 * SECTOR_PITCH + SYNC;
    const BoundCase cases[] = {
        {"7992 bytes, 192 in", long_track, sector3, 192, 7992},
        {"7992 bytes, 193 in", long_track, sector3, 193, 0},
        {"one sync, 1678 in", lone_sync, SYNC, 1678, 6506},
        {"one sync, 1679 in", lone_sync, SYNC, 1679, 0},
    };
    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
    for (const auto& c : cases) {
        const std::size_t n = c.revolution.size();
        const TrackBlock block = fixture::block_from_revolution(c.revolution, (c.sync_after + n - c.lead) % n);
        const std::uint8_t* cursor = block.data();
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(measure_track_cycle(cursor, end), c.measured) << c.what;
        if (c.measured != 0) {
            EXPECT_EQ(cursor - block.data(), static_cast<std::ptrdiff_t>(c.lead)) << c.what;
        } else {
            EXPECT_EQ(cursor, block.data()) << c.what;
            EXPECT_EQ(end, cursor) << c.what;
        }
        EXPECT_EQ(extract_track_cycle(dest, block), static_cast<unsigned>(c.measured)) << c.what;
    }
}

TEST(ExtractTrackCycle, LongCycleIsDeliveredWhole)
{
    const Bytes revolution = fixture::regular_track(1, ID, 8184);
    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
    const TrackBlock block = fixture::block_from_revolution(revolution, SYNC);
    ASSERT_EQ(extract_track_cycle(dest, block), 8184u);
    EXPECT_TRUE(std::equal(revolution.begin(), revolution.end(), dest.begin()));
}

// ---- choosing the starting point ------------------------------------------

Bytes two_copies(const Bytes& cycle)
{
    Bytes b = cycle;
    b.insert(b.end(), cycle.begin(), cycle.end());
    return b;
}

struct GapCase {
    const char* what;
    Bytes cycle;
    std::optional<std::size_t> point; // offset in the first copy, or null
};

std::vector<GapCase> gap_cases()
{
    std::vector<GapCase> cases;
    // Regular track: the longest stretch ends at sector 0's sync, wherever
    // the cycle begins; a point first met in the second copy comes back
    // reduced into the first.
    const Bytes regular = fixture::regular_track(18, ID);
    const std::size_t n = regular.size(), last = 18 * SECTOR_PITCH;
    for (const std::size_t rotation : {std::size_t{0}, std::size_t{1}, std::size_t{5}, std::size_t{29}, last + 5,
                                       last + DATA_SYNC_AT + SYNC, last + 200, n - 1})
        cases.push_back({"regular track", fixture::rotated(regular, rotation), (n - rotation) % n});

    // Two sectors with equal gaps: the stretches in front of them are equally
    // long, and the first one met from the buffer's start wins.
    const std::size_t gap = 40, pitch = IMAGE + gap;
    const Bytes pair = fixture::track_from_sectors(
        {fixture::sector_image(fixture::data_block(1), 18, 0, ID), fixture::sector_image(fixture::data_block(2), 18, 1, ID)},
        2 * pitch, gap);
    cases.push_back({"equal stretches, cycle at sector 0", pair, pitch});
    cases.push_back({"equal stretches, cycle at sector 1", fixture::rotated(pair, pitch), pitch});
    cases.push_back({"equal stretches, cycle in sector 0's data", fixture::rotated(pair, 200), 2 * pitch - 200});
    cases.push_back({"equal stretches, cycle after sector 1's data sync",
                     fixture::rotated(pair, pitch + DATA_SYNC_AT + SYNC - 9), pitch - DATA_SYNC_AT - SYNC + 9});

    // One sync in the cycle, at its end: its copy in the second half reaches
    // the scan bound, so only one sync is seen.
    Bytes lone = fixture::syncless_noise(6400, 5);
    lone.insert(lone.end(), SYNC, 0xFF);
    cases.push_back({"one sync at the cycle's end", lone, std::nullopt});
    // The same sync in the middle is seen in both copies: one stretch, a
    // whole revolution long.
    cases.push_back({"one sync inside the cycle", fixture::rotated(lone, 3000), 6400 - 3000});
    return cases;
}

TEST(LocateLongestGap, Table)
{
    for (const auto& c : gap_cases()) {
        const Bytes buffer = two_copies(c.cycle);
        const auto length = static_cast<unsigned>(c.cycle.size());
        const std::uint8_t* point = locate_longest_gap(buffer.data(), length);
        if (!c.point) {
            EXPECT_EQ(point, nullptr) << c.what;
        } else {
            ASSERT_NE(point, nullptr) << c.what;
            EXPECT_EQ(point - buffer.data(), static_cast<std::ptrdiff_t>(*c.point)) << c.what;
        }
    }
}

// The first 24 bytes of a sector image: sync, header block and gap.
Bytes header_part(int track, int sector)
{
    const Bytes image = fixture::sector_image(fixture::data_block(9), track, sector, ID);
    return Bytes(image.begin(), image.begin() + DATA_SYNC_AT);
}

TEST(LocateSector0Header, Table)
{
    const Bytes noise = fixture::syncless_noise(400, 8);
    auto cycle = [&](std::initializer_list<Bytes> parts) {
        Bytes c;
        for (const auto& p : parts)
            c.insert(c.end(), p.begin(), p.end());
        return c;
    };
    const Bytes ff2 = {0xFF, 0xFF};
    const GapCase cases[] = {
        {"sector 0 header at the start", cycle({header_part(18, 0), noise}), 0},
        // The walk back over the run reaches the buffer's start and goes on
        // from the end of the first copy, where the run began.
        {"run wrapping over the cycle's end", cycle({header_part(18, 0), noise, ff2}), 24 + 400},
        {"sector 0 header behind another", cycle({header_part(18, 1), noise, header_part(18, 0), noise}), 424},
        {"any track's sector 0", cycle({noise, header_part(35, 0)}), 400},
        {"no sector 0 header", cycle({header_part(18, 1), noise, header_part(18, 2)}), std::nullopt},
        {"no sync", noise, std::nullopt},
    };
    for (const auto& c : cases) {
        const Bytes buffer = two_copies(c.cycle);
        const std::uint8_t* point = locate_sector0_header(buffer.data(), static_cast<unsigned>(c.cycle.size()));
        if (!c.point) {
            EXPECT_EQ(point, nullptr) << c.what;
        } else {
            ASSERT_NE(point, nullptr) << c.what;
            EXPECT_EQ(point - buffer.data(), static_cast<std::ptrdiff_t>(*c.point)) << c.what;
        }
    }
}

TEST(LocateSector0Header, TestMatchesExactlyHeaderMarkAndSector0)
{
    // Every first and third byte of a group, with varying checksum and track:
    // only marker 0x08 with sector 0 is recognised.
    std::mt19937 random(18);
    for (unsigned first = 0; first < 256; ++first)
        for (unsigned third = 0; third < 256; ++third) {
            const std::array<std::uint8_t, 4> group = {static_cast<std::uint8_t>(first),
                                                       static_cast<std::uint8_t>(random()),
                                                       static_cast<std::uint8_t>(third),
                                                       static_cast<std::uint8_t>(random())};
            Bytes c(SYNC, 0xFF);
            c.resize(SYNC + 5);
            gcr_encode_group(group.data(), c.data() + SYNC);
            c.resize(c.size() + 20, 0x55);
            const Bytes buffer = two_copies(c);
            const bool found = locate_sector0_header(buffer.data(), static_cast<unsigned>(c.size())) != nullptr;
            ASSERT_EQ(found, first == 0x08 && third == 0) << first << " " << third;
        }
}

// The header block and gap that follow a sector's first sync.
Bytes behind_sync(int track, int sector)
{
    const Bytes part = header_part(track, sector);
    return Bytes(part.begin() + SYNC, part.end());
}

struct FallbackCase {
    const char* what;
    Bytes revolution;
    std::size_t delivered_from; // the revolution's byte that dest begins with
};

TEST(ExtractTrackCycle, FallbacksWithOneSync)
{
    // One sync per revolution: the measured cycle begins right after it and
    // ends with it, so only one sync is seen and the longest stretch is
    // unknown.
    const FallbackCase cases[] = {
        {"sector 0 header behind the sync", single_sync_revolution(6506, behind_sync(18, 0)), 0},
        {"another header behind the sync", single_sync_revolution(6506, behind_sync(18, 4)), SYNC},
    };
    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest;
    for (const auto& c : cases) {
        const TrackBlock block = fixture::block_from_revolution(c.revolution, 6000);
        ASSERT_EQ(extract_track_cycle(dest, block), 6506u) << c.what;
        const Bytes expected = fixture::rotated(c.revolution, c.delivered_from);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), dest.begin())) << c.what;
    }
}

// ---- the alignment rule on a bare revolution --------------------------------

struct AlignmentCase {
    const char* what;
    Bytes revolution;
    std::size_t start; // the offset the rotated revolution begins at
};

TEST(AlignmentStart, Table)
{
    std::vector<AlignmentCase> cases;
    // Where the longest stretch gives no point, no sector 0 header does either.
    for (const auto& c : gap_cases())
        cases.push_back({c.what, c.cycle, c.point.value_or(0)});
    // One sync, at the revolution's end: only the sector 0 header test can place it.
    cases.push_back({"one sync, sector 0 header behind it",
                     fixture::rotated(single_sync_revolution(6506, behind_sync(18, 0)), SYNC), 6506 - SYNC});
    cases.push_back({"one sync, another header behind it",
                     fixture::rotated(single_sync_revolution(6506, behind_sync(18, 4)), SYNC), 0});
    cases.push_back({"no sync", fixture::syncless_noise(7000, 3), 0});
    // Revolutions shorter than any a dump gives, as an image may hold them.
    Bytes short_one = {0xFF, 0xFF};
    short_one.insert(short_one.end(), 30, 0x52);
    short_one.insert(short_one.end(), {0xFF, 0xFF});
    short_one.insert(short_one.end(), 10, 0x52);
    cases.push_back({"44 bytes, the longer stretch before the second sync", short_one, 32});
    cases.push_back({"six bytes: the search ends before the sync", {0x52, 0x55, 0xFF, 0xFF, 0x52, 0x55}, 0});
    cases.push_back({"five bytes: too short to search", {0x52, 0xFF, 0xFF, 0x52, 0x55}, 0});
    cases.push_back({"empty", {}, 0});
    for (const auto& c : cases)
        EXPECT_EQ(alignment_start(c.revolution), c.start) << c.what;
}

} // namespace
