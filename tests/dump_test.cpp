#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <cstdio>
#include <string>
#include <vector>

#include "dump/dump.hpp"
#include "fixture.hpp"

namespace {

using fixture::Bytes;

// A dump whose block k is filled with the byte k + 1, so that a block read
// tells which one it was; the track table lists `half_tracks`, one per block.
Bytes numbered_dump(const std::vector<std::uint8_t>& half_tracks, std::size_t blocks)
{
    std::vector<fixture::DumpBlock> list;
    for (std::size_t k = 0; k < blocks; ++k)
        list.push_back({k < half_tracks.size() ? half_tracks[k] : std::uint8_t{0}, 0,
                        Bytes(TRACK_BLOCK_SIZE, static_cast<std::uint8_t>(k + 1))});
    Bytes dump = fixture::build_dump(list);
    // Table entries beyond the blocks, when the table lists more.
    for (std::size_t k = blocks; k < half_tracks.size(); ++k)
        dump[TRACK_TABLE_OFFSET + 2 * k] = half_tracks[k];
    return dump;
}

struct HeaderCase {
    const char* what;
    Bytes file;
    DumpHeaderStatus status;
};

Bytes with_magic(std::size_t size, std::uint8_t fill)
{
    Bytes b(size, fill);
    std::copy(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), b.begin());
    return b;
}

TEST(ReadDumpHeader, Table)
{
    Bytes lower = with_magic(256, 0);
    for (std::size_t i = 0; i < DUMP_MAGIC.size(); ++i)
        lower[i] = static_cast<std::uint8_t>(std::tolower(lower[i]));
    Bytes last_differs = with_magic(256, 0);
    last_differs[12] = 'X';
    Bytes first_differs = with_magic(256, 0);
    first_differs[0] = 'o';
    const HeaderCase cases[] = {
        {"empty file", {}, DumpHeaderStatus::short_header},
        {"255 bytes with magic", with_magic(255, 0), DumpHeaderStatus::short_header},
        {"exactly 256 bytes", with_magic(256, 0), DumpHeaderStatus::ok},
        {"anything after the magic", with_magic(256, 0xFF), DumpHeaderStatus::ok},
        {"a dump with blocks", fixture::build_dump({{2, 3, Bytes(TRACK_BLOCK_SIZE, 0x55)}}), DumpHeaderStatus::ok},
        {"magic in lower case", lower, DumpHeaderStatus::bad_magic},
        {"last magic byte differs", last_differs, DumpHeaderStatus::bad_magic},
        {"first magic byte differs", first_differs, DumpHeaderStatus::bad_magic},
        {"short and wrong", Bytes(100, 'x'), DumpHeaderStatus::short_header},
    };
    for (const auto& c : cases)
        EXPECT_EQ(read_dump_header(DumpView{c.file}), c.status) << c.what;
}

// One step of a walk: which block the track got (0 = none read), and the
// walk's cursor afterwards.
struct Step {
    int block; // k + 1 for block k, 0 when the read failed
    std::size_t cursor;
};

struct WalkCase {
    const char* what;
    std::vector<std::uint8_t> half_tracks;
    std::size_t blocks;
    std::vector<Step> steps; // tracks 1, 2, 3, ...
    std::size_t cut_to = 0;  // file size when the dump ends early
};

TEST(ReadTrackBlock, Walks)
{
    const WalkCase cases[] = {
        {"whole tracks", {2, 4, 6, 8}, 4, {{1, 18}, {2, 20}, {3, 22}, {4, 24}, {0, 28}}},
        {"every half track", {2, 3, 4, 5, 6, 7, 8}, 7, {{1, 18}, {3, 22}, {5, 26}, {7, 30}, {0, 34}}},
        {"table starting at track 2", {4, 6, 8}, 3, {{1, 18}, {2, 20}, {3, 22}}},
        {"pairs 2, 3, 3, 4", {2, 3, 3, 4}, 4, {{1, 18}, {3, 22}, {0, 26}}},
        {"header only", {2, 4, 6}, 0, {{0, 18}, {0, 20}, {0, 22}}},
        // The cursor moves on after a failed read, so a later track is
        // looked up at its own pair.
        {"block cut short", {2, 4, 6}, 3, {{1, 18}, {0, 20}, {0, 22}}, 256 + TRACK_BLOCK_SIZE + 100},
        {"whole tracks, then half tracks", {2, 4, 5, 6, 7, 8}, 6, {{1, 18}, {2, 20}, {4, 24}, {6, 28}}},
    };
    for (const auto& c : cases) {
        Bytes dump = numbered_dump(c.half_tracks, c.blocks);
        if (c.cut_to != 0)
            dump.resize(c.cut_to);
        const DumpView view{dump};
        ASSERT_EQ(read_dump_header(view), DumpHeaderStatus::ok) << c.what;
        TrackWalk walk;
        for (std::size_t t = 1; t <= c.steps.size(); ++t) {
            const Step& want = c.steps[t - 1];
            const TrackRead read = read_track_block(view, walk, static_cast<int>(t));
            EXPECT_EQ(read.bytes.has_value(), want.block != 0) << c.what << ", track " << t;
            if (read.bytes && want.block != 0) {
                EXPECT_EQ(read.block, static_cast<std::size_t>(want.block - 1)) << c.what << ", track " << t;
                EXPECT_TRUE(std::all_of(read.bytes->begin(), read.bytes->end(),
                                        [&](std::uint8_t b) { return b == want.block; }))
                    << c.what << ", track " << t << " got block " << int{(*read.bytes)[0]} - 1;
            }
            EXPECT_EQ(walk.cursor, want.cursor) << c.what << ", track " << t;
        }
    }
}

TEST(ReadTrackBlock, WalkOverFullDiskOfHalfTracks)
{
    // 42 tracks with a block for every half track between them: the walk
    // reads its table up to offset 180, and track t is block 2 (t - 1).
    std::vector<std::uint8_t> half_tracks;
    for (int h = 2; h <= 84; ++h)
        half_tracks.push_back(static_cast<std::uint8_t>(h));
    const Bytes dump = numbered_dump(half_tracks, half_tracks.size());
    const DumpView view{dump};
    TrackWalk walk;
    for (int t = 1; t <= 42; ++t) {
        const TrackRead read = read_track_block(view, walk, t);
        ASSERT_TRUE(read.bytes) << "track " << t;
        EXPECT_EQ((*read.bytes)[0], 2 * (t - 1) + 1) << "track " << t;
    }
}

TEST(Track18Block, ByteFifty)
{
    struct Case {
        std::uint8_t byte50;
        std::size_t block;
    };
    const Case cases[] = {{36, 17}, {35, 34}, {37, 34}, {0, 34}};
    for (const auto& c : cases) {
        Bytes dump = numbered_dump({}, 40);
        dump[50] = c.byte50;
        const DumpView view{dump};
        EXPECT_EQ(track18_block_index(view), c.block) << "byte 50 = " << int{c.byte50};
        const auto block = dump_block(view, track18_block_index(view));
        ASSERT_TRUE(block);
        EXPECT_EQ((*block)[0], c.block + 1) << "byte 50 = " << int{c.byte50};
    }
}

TEST(DumpBlock, OnlyWholeBlocksOfTheTable)
{
    // A dump cut 100 bytes into block 1: block 0 is there, block 1 is not,
    // and no block past the track table's 120 is ever given.
    Bytes dump = numbered_dump({}, 2);
    dump.resize(256 + TRACK_BLOCK_SIZE + 100);
    EXPECT_TRUE(dump_block(DumpView{dump}, 0));
    EXPECT_FALSE(dump_block(DumpView{dump}, 1));
    const Bytes long_dump = numbered_dump({}, 121);
    EXPECT_TRUE(dump_block(DumpView{long_dump}, 119));
    EXPECT_FALSE(dump_block(DumpView{long_dump}, 120));
}

} // namespace
