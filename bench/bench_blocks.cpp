/*
 * Builds the benchmarks' input in layers: a byte pattern or a regular revolution becomes one
 * block, and a list of blocks becomes a dump. A block's position in the list fixes its half track,
 * so both dump builders must add blocks in rising order with no gaps. The crafted blocks start as
 * a repeated pattern, and some then have one byte changed near the limit of the cycle search.
 * Nothing is kept between calls.
 */
#include "bench_blocks.hpp"

#include <algorithm>
#include <cstdio>

#include "dump/dump.hpp"

namespace bench {
namespace {

constexpr int HALF_TRACK_BLOCKS = 84;

Bytes repeated(const Bytes& pattern)
{
    // The pattern is cut off wherever the block ends and must not be empty, since its size is the
    // divisor below.
    Bytes b(TRACK_BLOCK_SIZE);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = pattern[i % pattern.size()];
    return b;
}

// Offset into a block of the last sync end that the cycle search can see,
// for a block of `pattern` repeated whose sync ends where `end_in_pattern`
// lies in the pattern.
std::size_t last_sync_end(std::size_t pattern_size, std::size_t end_in_pattern)
{
    // With a limit of 10, pattern size 3 and end 2, this steps 2, 5, 8 and stops, because 11 would
    // pass the limit.
    std::size_t at = end_in_pattern;
    while (at + pattern_size < CYCLE_SCAN_LIMIT)
        at += pattern_size;
    return at;
}

// A dump of every half track from track 1 on, each block's density byte the
// standard zone of its track.
Bytes dump_of(const std::vector<Bytes>& blocks)
{
    std::vector<fixture::DumpBlock> table;
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        // Block 0 is half track 2, which is track 1. Half track 3 halves to 1 as well, so it gets
        // the zone of the track below it.
        const int half_track = static_cast<int>(k) + 2;
        table.push_back({static_cast<std::uint8_t>(half_track),
                         static_cast<std::uint8_t>(fixture::zone_of_track(half_track / 2)), blocks[k]});
    }
    return fixture::build_dump(table);
}

Bytes regular_block(int track)
{
    const Bytes rev = regular_revolution(track);
    const TrackBlock block = block_from_revolution(rev, (static_cast<std::size_t>(track) * 977) % rev.size());
    return Bytes(block.begin(), block.end());
}

} // namespace

Bytes regular_revolution(int track)
{
    return fixture::regular_track(track, BENCH_ID);
}

TrackBlock crafted_block(Crafted kind)
{
    Bytes b;
    switch (kind) {
    case Crafted::dense_agreeing:
        b = repeated({0x57, 0xFF});
        b[last_sync_end(2, 0)] = 0x56;
        break;
    case Crafted::dense_last_byte:
        b = repeated({0x57, 0xFF});
        // A window that starts at the last offset scanned, CYCLE_SCAN_LIMIT - 1, ends
        // SYNC_MATCH_LENGTH - 1 bytes later, which is this offset.
        b[CYCLE_SCAN_LIMIT + SYNC_MATCH_LENGTH - 2] = 0x00;
        break;
    case Crafted::dense_triple:
        b = repeated({0x57, 0xFF, 0x52});
        b[last_sync_end(3, 2)] = 0x50;
        break;
    case Crafted::dense_cycle: b = repeated({0x57, 0xFF}); break;
    case Crafted::all_sync_bytes: b = repeated({SYNC_BYTE}); break;
    case Crafted::no_syncs: b = repeated({GAP_BYTE}); break;
    }
    TrackBlock block{};
    std::copy(b.begin(), b.end(), block.begin());
    return block;
}

const char* crafted_name(Crafted kind)
{
    switch (kind) {
    case Crafted::dense_agreeing: return "dense_agreeing";
    case Crafted::dense_last_byte: return "dense_last_byte";
    case Crafted::dense_triple: return "dense_triple";
    case Crafted::dense_cycle: return "dense_cycle";
    case Crafted::all_sync_bytes: return "all_ff";
    case Crafted::no_syncs: return "no_syncs";
    }
    return "?";
}

Bytes regular_dump()
{
    std::vector<Bytes> blocks;
    for (int k = 0; k < HALF_TRACK_BLOCKS; ++k) {
        const int half_track = k + 2;
        blocks.push_back(half_track % 2 == 0 ? regular_block(half_track / 2)
                                             : fixture::noise_block(static_cast<std::uint32_t>(half_track)));
    }
    return dump_of(blocks);
}

Bytes crafted_dump(Crafted kind)
{
    const TrackBlock crafted = crafted_block(kind);
    std::vector<Bytes> blocks;
    for (int k = 0; k < HALF_TRACK_BLOCKS; ++k) {
        const int half_track = k + 2;
        // Half track 36 is block 34, where the reader looks for track 18 in a dump of every half
        // track.
        blocks.push_back(half_track == 2 * DIRECTORY_TRACK ? regular_block(DIRECTORY_TRACK)
                                                           : Bytes(crafted.begin(), crafted.end()));
    }
    return dump_of(blocks);
}

} // namespace bench
