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
    for (const auto& c : cases) {
        std::FILE* f = fixture::stream_of(c.file);
        DumpHeader header{};
        EXPECT_EQ(read_dump_header(f, header), c.status) << c.what;
        if (c.status == DumpHeaderStatus::ok) {
            EXPECT_EQ(std::ftell(f), 256) << c.what;
            EXPECT_TRUE(std::equal(header.begin(), header.end(), c.file.begin())) << c.what;
        }
        std::fclose(f);
    }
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
        std::FILE* f = fixture::stream_of(dump);
        DumpHeader header{};
        ASSERT_EQ(read_dump_header(f, header), DumpHeaderStatus::ok) << c.what;
        TrackWalk walk;
        auto block = std::make_unique<TrackBlock>();
        for (std::size_t t = 1; t <= c.steps.size(); ++t) {
            const Step& want = c.steps[t - 1];
            block->fill(0);
            const bool read = read_track_block(f, header, walk, static_cast<int>(t), *block);
            EXPECT_EQ(read, want.block != 0) << c.what << ", track " << t;
            if (read && want.block != 0) {
                EXPECT_TRUE(std::all_of(block->begin(), block->end(), [&](std::uint8_t b) { return b == want.block; }))
                    << c.what << ", track " << t << " got block " << int{(*block)[0]} - 1;
            }
            EXPECT_EQ(walk.cursor, want.cursor) << c.what << ", track " << t;
        }
        std::fclose(f);
    }
}

TEST(ReadTrackBlock, WalkOverFullDiskOfHalfTracks)
{
    // 42 tracks with a block for every half track between them: the walk
    // reads its table up to offset 180, and track t is block 2 (t - 1).
    std::vector<std::uint8_t> half_tracks;
    for (int h = 2; h <= 84; ++h)
        half_tracks.push_back(static_cast<std::uint8_t>(h));
    std::FILE* f = fixture::stream_of(numbered_dump(half_tracks, half_tracks.size()));
    DumpHeader header{};
    ASSERT_EQ(read_dump_header(f, header), DumpHeaderStatus::ok);
    TrackWalk walk;
    auto block = std::make_unique<TrackBlock>();
    for (int t = 1; t <= 42; ++t) {
        ASSERT_TRUE(read_track_block(f, header, walk, t, *block)) << "track " << t;
        EXPECT_EQ((*block)[0], 2 * (t - 1) + 1) << "track " << t;
    }
    std::fclose(f);
}

TEST(SeekTrack18Block, ByteFifty)
{
    struct Case {
        std::uint8_t byte50;
        long offset;
    };
    const Case cases[] = {{36, 139520}, {35, 278784}, {37, 278784}, {0, 278784}};
    for (const auto& c : cases) {
        Bytes dump = numbered_dump({}, 40);
        dump[50] = c.byte50;
        std::FILE* f = fixture::stream_of(dump);
        DumpHeader header{};
        ASSERT_EQ(read_dump_header(f, header), DumpHeaderStatus::ok);
        seek_track18_block(f, header);
        EXPECT_EQ(std::ftell(f), c.offset) << "byte 50 = " << int{c.byte50};
        // The caller's read then gets block 17 or 34.
        TrackBlock block{};
        ASSERT_EQ(std::fread(block.data(), block.size(), 1, f), 1u);
        EXPECT_EQ(block[0], c.byte50 == 36 ? 18 : 35) << "byte 50 = " << int{c.byte50};
        std::fclose(f);
    }
}

} // namespace
