// The fast cycle search and alignment against the plain sync-by-sync
// reference, on regular tracks, on blocks built to be hard, and on random
// blocks: every result (length, cycle start, cycle end, delivered bytes)
// must be the same.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "literal_cycle.hpp"

namespace {

using fixture::Bytes;

const DiskId ID = {0x41, 0x42};

struct Outcome {
    int length;
    std::ptrdiff_t start;
    std::ptrdiff_t end;
    unsigned extracted;
    Bytes delivered;
};

Outcome fast_outcome(const TrackBlock& block)
{
    const std::uint8_t* s = block.data();
    const std::uint8_t* e = nullptr;
    const int length = measure_track_cycle(s, e);
    Bytes dest(MAX_CYCLE_LENGTH, 0xA5);
    const unsigned n = extract_track_cycle(std::span<std::uint8_t, MAX_CYCLE_LENGTH>(dest.data(), MAX_CYCLE_LENGTH), block);
    return {length, s - block.data(), e - block.data(), n, dest};
}

Outcome literal_outcome(const TrackBlock& block)
{
    const std::uint8_t* s = block.data();
    const std::uint8_t* e = nullptr;
    const int length = literal::measure_track_cycle(s, e);
    Bytes dest(MAX_CYCLE_LENGTH, 0xA5);
    const unsigned n = literal::extract_track_cycle(dest.data(), block.data());
    return {length, s - block.data(), e - block.data(), n, dest};
}

// Compares both and gives the reference's outcome for further checks.
Outcome expect_same(const TrackBlock& block, const std::string& what)
{
    const Outcome fast = fast_outcome(block);
    const Outcome ref = literal_outcome(block);
    EXPECT_EQ(fast.length, ref.length) << what;
    EXPECT_EQ(fast.start, ref.start) << what;
    EXPECT_EQ(fast.end, ref.end) << what;
    EXPECT_EQ(fast.extracted, ref.extracted) << what;
    EXPECT_TRUE(fast.delivered == ref.delivered) << what << ": delivered bytes differ";
    return ref;
}

// A revolution of `length` bytes made of one pattern repeated.
Bytes repeated(const Bytes& pattern, std::size_t length)
{
    Bytes r(length);
    for (std::size_t i = 0; i < length; ++i)
        r[i] = pattern[i % pattern.size()];
    return r;
}

// The block a read gives when it starts `start` bytes into `revolution`,
// with bytes changed at the given offsets into the block.
TrackBlock block_with_changes(const Bytes& revolution, std::size_t start,
                              const std::vector<std::pair<std::size_t, std::uint8_t>>& changes = {})
{
    TrackBlock block = fixture::block_from_revolution(revolution, start);
    for (const auto& [at, value] : changes)
        block[at] = value;
    return block;
}

TEST(CycleOracle, RegularTracksOfEveryZoneFromManyReadStarts)
{
    for (const int track : {1, 18, 25, 31}) {
        const Bytes rev = fixture::regular_track(track, ID);
        for (std::size_t start = 0; start < rev.size(); start += 61) {
            const Outcome ref = expect_same(fixture::block_from_revolution(rev, start),
                                            "track " + std::to_string(track) + " from " + std::to_string(start));
            EXPECT_EQ(ref.length, static_cast<int>(rev.size())) << track << " from " << start;
        }
    }
}

TEST(CycleOracle, ReadStartsAroundEverySyncOfATrack)
{
    // Reads that start inside a sync run, on its last 0xFF, just after it and
    // on its lead byte see different first syncs.
    const Bytes rev = fixture::regular_track(18, ID);
    for (std::size_t i = 1; i < rev.size(); ++i) {
        if (rev[i] != SYNC_BYTE || rev[i - 1] == SYNC_BYTE)
            continue;
        for (std::size_t back = 0; back < 3; ++back)
            for (std::size_t ahead = 0; ahead < 8; ++ahead)
                expect_same(fixture::block_from_revolution(rev, (i - back + ahead) % rev.size()),
                            "read from " + std::to_string(i) + " - " + std::to_string(back) + " + " +
                                std::to_string(ahead));
    }
}

// Blocks with a sync every two or three bytes whose windows agree almost
// everywhere: the literal search tries nearly every pair of syncs here.
struct DenseCase {
    const char* name;
    Bytes pattern;
    std::size_t revolution; // 0: the block is the pattern repeated, no revolution
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
};

TEST(CycleOracle, DenseSyncBlocksWithWindowsThatDisagreeAtVariousPlaces)
{
    const Bytes two = {0x57, 0xFF};
    const Bytes three = {0x57, 0xFF, 0x52};
    const Bytes runs = {0x55, 0xFF, 0xFF, 0x52};
    const std::vector<DenseCase> cases = {
        {"0x57 0xFF throughout", two, 0, {}},
        {"0x57 0xFF, a window in the candidate range changed", two, 0, {{7000, 0x56}}},
        {"0x57 0xFF, a window near the limit changed", two, 0, {{8150, 0x56}}},
        {"0x57 0xFF, one window near the middle changed", two, 0, {{4001, 0x53}}},
        {"0x57 0xFF, first window changed", two, 0, {{2, 0x53}}},
        {"0x57 0xFF, a window of the start range changed", two, 0, {{1500, 0x53}}},
        {"0x57 0xFF, window just past the start range changed", two, 0, {{2170, 0x53}}},
        {"0x57 0xFF, two windows changed", two, 0, {{3000, 0x53}, {8000, 0x53}}},
        {"0x57 0xFF 0x52 throughout", three, 0, {}},
        {"0x57 0xFF 0x52, end changed", three, 0, {{8180, 0x50}}},
        {"0x57 0xFF 0x52, a window in the candidate range changed", three, 0, {{7777, 0x56}}},
        {"double runs, end changed", runs, 0, {{8181, 0x53}}},
        {"0x57 0xFF over a revolution of 7000", two, 7000, {}},
        {"0x57 0xFF over a revolution of 6019", two, 6019, {}},
        {"0x57 0xFF 0x52 over a revolution of 8000", three, 8000, {}},
    };
    for (const auto& c : cases) {
        const Bytes rev = c.revolution == 0 ? repeated(c.pattern, TRACK_BLOCK_SIZE) : repeated(c.pattern, c.revolution);
        expect_same(block_with_changes(rev, 0, c.changes), c.name);
        if (c.revolution != 0 || c.changes.empty())
            expect_same(block_with_changes(rev, 1, c.changes), std::string(c.name) + ", read one byte on");
    }
}

// The hardest blocks for the sync-by-sync search: every window agrees but
// the last one (or its last byte), so every start fails with every
// candidate only at the end of its walk. The reference needs seconds for a
// block packed with syncs throughout, so the other variants begin with gap
// bytes, which leaves fewer starts. One test each, so they run side by side.
struct LastWindowCase {
    const char* name;
    Bytes revolution;
    std::size_t gap; // leading gap bytes, no syncs
    std::vector<std::pair<std::size_t, std::uint8_t>> changes;
};

void expect_no_cycle_found_alike(const LastWindowCase& c)
{
    TrackBlock block = block_with_changes(c.revolution, 0, c.changes);
    std::fill_n(block.begin(), c.gap, GAP_BYTE);
    const Outcome ref = expect_same(block, c.name);
    EXPECT_EQ(ref.length, 0) << c.name;
}

const Bytes DENSE = repeated({0x57, 0xFF}, TRACK_BLOCK_SIZE);

TEST(CycleOracle, DenseBlockWhoseWindowAfterTheLastSyncDiffers)
{
    expect_no_cycle_found_alike({"window after the last sync changed", DENSE, 0, {{8184, 0x56}}});
}

TEST(CycleOracle, DenseBlockWhoseLastReadByteDiffers)
{
    expect_no_cycle_found_alike({"last byte of the last window changed", DENSE, 1200, {{8190, 0x00}}});
}

TEST(CycleOracle, DenseBlockWhoseLastLeadIsSpoilt)
{
    expect_no_cycle_found_alike({"lead byte of the last sync spoilt", DENSE, 1200, {{8182, 0x54}}});
}

TEST(CycleOracle, DenseOddRevolutionWhoseLastWindowDiffers)
{
    expect_no_cycle_found_alike(
        {"odd revolution of 7001 bytes, last window changed", repeated({0x57, 0xFF}, 7001), 1200, {{8183, 0x51}}});
}

// Windows that repeat in runs: each sync unit is a lead byte, one 0xFF and
// a data byte, and the data bytes follow a short pattern of runs, so the
// windows come in runs of equal ones, or repeat with a period of several
// syncs. Blocks with and without a revolution, with one byte changed at
// various places of the start range, the middle and the candidate range.
// The blocks begin with gap bytes so that the reference stays quick.
TEST(CycleOracle, WindowsRepeatingInRunsWithADisagreementAtVariousPlaces)
{
    struct Runs {
        const char* name;
        std::vector<std::pair<std::uint8_t, std::size_t>> runs; // data byte, units
    };
    const std::vector<Runs> shapes = {
        {"one window throughout", {{0x52, 1}}},
        {"period of two syncs", {{0x52, 1}, {0x4A, 1}}},
        {"period of three syncs", {{0x52, 1}, {0x4A, 1}, {0x29, 1}}},
        {"runs of 5 and 1", {{0x52, 5}, {0x4A, 1}}},
        {"runs of 9, 4 and 2", {{0x52, 9}, {0x4A, 4}, {0x29, 2}}},
        {"runs of 40 and 3", {{0x52, 40}, {0x4A, 3}}},
    };
    constexpr std::size_t GAP = 1200;
    const std::vector<std::size_t> revolutions = {0, 6500, 7003};
    const std::vector<std::size_t> change_at = {0, GAP + 300, 4000, 6100, 7400, 8100, 8183};
    for (const auto& shape : shapes) {
        Bytes pattern;
        for (const auto& [data, units] : shape.runs)
            for (std::size_t u = 0; u < units; ++u)
                pattern.insert(pattern.end(), {0x57, SYNC_BYTE, data});
        for (const std::size_t revolution : revolutions) {
            const Bytes rev = repeated(pattern, revolution == 0 ? TRACK_BLOCK_SIZE : revolution);
            for (const std::size_t at : change_at) {
                TrackBlock block = block_with_changes(rev, 0);
                std::fill_n(block.begin(), GAP, GAP_BYTE);
                if (at != 0)
                    block[at] = 0x4B;
                expect_same(block, std::string(shape.name) + ", revolution " + std::to_string(revolution) +
                                       ", changed at " + std::to_string(at));
            }
        }
    }
}

TEST(CycleOracle, BlocksWithoutARevolution)
{
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"all 0xFF", {0xFF}},
        {"all 0x55", {0x55}},
        {"all 0x00", {0x00}},
        {"one sync, then gap bytes", [] {
             Bytes r(TRACK_BLOCK_SIZE, 0x55);
             r[100] = 0xFF;
             r[101] = 0xFF;
             return r;
         }()},
        {"single 0xFF bytes behind leads that do not qualify", {0x56, 0xFF, 0x55}},
    };
    for (const auto& [name, pattern] : cases) {
        const Outcome ref = expect_same(block_with_changes(repeated(pattern, TRACK_BLOCK_SIZE), 0), name);
        EXPECT_EQ(ref.length, 0) << name;
        EXPECT_EQ(ref.extracted, 0u) << name;
    }
}

// A track of five sectors in `length` bytes.
Bytes short_track(std::size_t length)
{
    std::vector<Bytes> sectors;
    for (int s = 0; s < 5; ++s)
        sectors.push_back(fixture::sector_image(fixture::disk_data_block(1, s), 1, s, ID));
    return fixture::track_from_sectors(sectors, length);
}

// Lengths found at the edges of what the search can reach; both must agree
// with the figures of the track's geometry.
TEST(CycleOracle, RevolutionsAtTheEdgesOfTheSearch)
{
    const Bytes single_sync = [] {
        Bytes r(6506, 0x55);
        for (std::size_t i = 0; i < 5; ++i)
            r[i] = 0xFF;
        r[5] = 0x52;
        return r;
    }();
    const Bytes long_track = fixture::regular_track(1, ID, 7992);
    // Offset of the position after the first sync in long_track: its first
    // sector's sync is at its start.
    const std::size_t after_first_sync = SECTOR_SYNC_LENGTH;
    struct Case {
        const char* name;
        TrackBlock block;
        int length;
    };
    const std::vector<Case> cases = {
        {"single sync, its end 1678 bytes in", fixture::block_from_revolution(single_sync, 5 + 6506 - 1678), 6506},
        {"single sync, its end 1679 bytes in", fixture::block_from_revolution(single_sync, 5 + 6506 - 1679), 0},
        {"7992 bytes, first sync end 192 bytes in",
         fixture::block_from_revolution(long_track, after_first_sync + 7992 - 192), 7992},
        {"7992 bytes, first sync end 193 bytes in",
         fixture::block_from_revolution(long_track, after_first_sync + 7992 - 193), 0},
        {"repeat of 3000 bytes", fixture::block_from_revolution(short_track(3000), 0), 0},
        {"repeat of 6010 bytes", fixture::block_from_revolution(short_track(6010), 0), 0},
        {"repeat of 3100 bytes: two revolutions", fixture::block_from_revolution(short_track(3100), 0), 6200},
    };
    for (const auto& c : cases) {
        const Outcome ref = expect_same(c.block, c.name);
        EXPECT_EQ(ref.length, c.length) << c.name;
    }
}

// Random blocks over a small alphabet, so syncs, leads and agreeing windows
// are common; some are a random revolution repeated, with a few bytes
// changed afterwards.
TEST(CycleOracle, RandomBlocks)
{
    std::mt19937 rng(1541);
    const std::vector<Bytes> alphabets = {
        {0xFF, 0x57, 0x55},
        {0xFF, 0x52, 0x57, 0x00},
        {0xFF, 0xFF, 0xFF, 0x53, 0x56},
        {0xFF, 0x55, 0x55, 0x55, 0x55, 0x55, 0x52, 0x4B},
    };
    for (int round = 0; round < 600; ++round) {
        const Bytes& alphabet = alphabets[static_cast<std::size_t>(round) % alphabets.size()];
        const std::size_t period = round % 3 == 0 ? 1 + rng() % 16 : 3000 + rng() % 5200;
        Bytes rev(period);
        for (auto& b : rev)
            b = alphabet[rng() % alphabet.size()];
        std::vector<std::pair<std::size_t, std::uint8_t>> changes;
        for (unsigned k = rng() % 4; k > 0; --k)
            changes.emplace_back(rng() % TRACK_BLOCK_SIZE, alphabet[rng() % alphabet.size()]);
        expect_same(block_with_changes(repeated(rev, std::max<std::size_t>(period, 1)), rng() % period, changes),
                    "round " + std::to_string(round));
    }
}

TEST(CycleOracle, SeekSyncFromEveryPositionOfRandomBytes)
{
    std::mt19937 rng(64);
    const Bytes alphabet = {0xFF, 0xFF, 0x57, 0x56, 0x03, 0x52};
    for (int round = 0; round < 40; ++round) {
        Bytes bytes(300);
        for (auto& b : bytes)
            b = alphabet[rng() % alphabet.size()];
        // Every other round, long runs of 0xFF of every length up to 40.
        for (std::size_t at = rng() % 10; round % 2 == 1 && at < bytes.size(); at += 45)
            std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(at),
                        std::min<std::size_t>(rng() % 41, bytes.size() - at), 0xFF);
        const std::uint8_t* const end = bytes.data() + 200 + rng() % 100;
        for (const std::uint8_t* p = bytes.data(); p <= end; ++p) {
            const std::uint8_t* fast = p;
            const std::uint8_t* ref = p;
            const int fast_found = seek_sync(fast, end);
            const int ref_found = literal::seek_sync(ref, end);
            ASSERT_EQ(fast_found, ref_found) << "round " << round << " at " << (p - bytes.data());
            ASSERT_EQ(fast, ref) << "round " << round << " at " << (p - bytes.data());
        }
    }
}

} // namespace

// Every sync shape (one to three 0xFF, behind a lead byte or behind a byte
// that leads nothing) placed at every offset across several 64-byte words
// of a syncless track: the marked sync ends are the positions a seek_sync
// walk stops at, and the stretches, the alignment and the sector decoder's
// sync walk agree with the reference. A lone 0xFF that opens a word behind
// a lead byte closing a word with no other 0xFF once went unmarked.
TEST(CycleOracle, SyncMarksAtEveryOffsetAgreeWithTheWalk)
{
    struct Shape {
        const char* name;
        Bytes sync;
    };
    const Shape shapes[] = {
        {"lead, one 0xFF", {0x57, 0xFF}},
        {"lead, two 0xFF", {0x57, 0xFF, 0xFF}},
        {"no lead, one 0xFF (no sync)", {0x56, 0xFF}},
        {"no lead, two 0xFF", {0x56, 0xFF, 0xFF}},
        {"no lead, three 0xFF", {0x54, 0xFF, 0xFF, 0xFF}},
    };
    constexpr std::size_t SIZE = 4 * SYNC_END_WORD_BITS;
    for (const auto& shape : shapes) {
        for (std::size_t at = 0; at + shape.sync.size() < SIZE; ++at) {
            SCOPED_TRACE(std::string(shape.name) + " at " + std::to_string(at));
            Bytes bytes(SIZE, GAP_BYTE);
            std::copy(shape.sync.begin(), shape.sync.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
            std::vector<std::size_t> walked;
            const std::uint8_t* cursor = bytes.data();
            while (seek_sync(cursor, bytes.data() + SIZE))
                walked.push_back(static_cast<std::size_t>(cursor - bytes.data()));
            std::vector<std::uint64_t> ends(sync_end_words(SIZE));
            mark_sync_ends(bytes.data(), SIZE, ends.data());
            std::vector<std::size_t> marked;
            for (std::size_t i = 0; i < SIZE; ++i)
                if ((ends[i / SYNC_END_WORD_BITS] >> (i % SYNC_END_WORD_BITS)) & 1)
                    marked.push_back(i);
            EXPECT_EQ(marked, walked);
        }
    }
}

// The same short syncs inside a whole revolution, where the alignment
// search meets them in both copies of its buffer.
TEST(CycleOracle, ShortSyncAtEveryOffsetOfARevolution)
{
    const Bytes track = fixture::regular_track(31, ID);
    for (std::size_t k = 0; k < 2 * SYNC_END_WORD_BITS; ++k) {
        Bytes rev = track;
        // A lone 0xFF behind a lead byte in the long gap after the last sector.
        const std::size_t gap = rev.size() - 200 + k;
        rev[gap] = 0x57;
        rev[gap + 1] = SYNC_BYTE;
        expect_same(fixture::block_from_revolution(rev, (k * 37) % rev.size()), "short sync " + std::to_string(k));
    }
}
