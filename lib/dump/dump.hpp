// The raw track dump: a 256-byte header, then one 8192-byte block of raw
// GCR bytes for each track or half track that was read, in the order of
// the header's track table.
//
// No block count is stored: the blocks run to the end of the file, and a
// block counts only when all 8192 of its bytes are there. The header's
// track table has a pair of bytes (half-track number, density byte) for
// each of the first 120 blocks, so no rule of the readers ever reaches a
// block past those: a dump is read once, into memory, up to
// DUMP_REACHABLE_SIZE bytes, and everything here works on that view. This
// module never reads a file, prints or keeps state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "gcr/sync.hpp"

namespace rawdump {

inline constexpr std::size_t DUMP_HEADER_SIZE = 256;
inline constexpr std::string_view DUMP_MAGIC = "ORKA-1541-RAW";
// Pair k of the track table (half-track number, density byte) is at
// 16 + 2k and belongs to block k.
inline constexpr std::size_t TRACK_TABLE_OFFSET = 16;
inline constexpr std::size_t TRACK_TABLE_PAIR_SIZE = 2;
// The blocks the track table can describe.
inline constexpr std::size_t TABLE_BLOCKS = (DUMP_HEADER_SIZE - TRACK_TABLE_OFFSET) / TRACK_TABLE_PAIR_SIZE;
// The bytes of a dump that any rule can reach: the header and the blocks
// of the track table.
inline constexpr std::size_t DUMP_REACHABLE_SIZE = DUMP_HEADER_SIZE + TABLE_BLOCKS * gcr::TRACK_BLOCK_SIZE;
// What a dump file of `file_size` bytes holds past the blocks the track
// table describes, which no rule reads: the whole blocks there, and all its
// bytes there (a last block cut short included). Nothing for a file that
// ends sooner.
struct PastTable {
    std::uintmax_t blocks = 0;
    std::uintmax_t bytes = 0;
};
PastTable past_table(std::uintmax_t file_size);

// Low two bits of a density byte: the speed zone the block was read at.
inline constexpr std::uint8_t DENSITY_ZONE_MASK = 0x03;

// The first bytes of a dump, from its start: all of it, or its first
// DUMP_REACHABLE_SIZE bytes when it is longer. The bytes are the caller's.
struct DumpView {
    std::span<const std::uint8_t> bytes;
};

enum class DumpHeaderStatus { ok, short_header, bad_magic };

// The header check: short_header when the dump holds fewer than 256 bytes,
// else bad_magic when its first 13 are not "ORKA-1541-RAW" (case matters),
// else ok. Nothing else of the header is examined.
DumpHeaderStatus read_dump_header(DumpView dump);

// Track-table pair k.
struct TrackPair {
    std::uint8_t half_track = 0; // twice the track number: 2 is track 1, 3 track 1.5
    std::uint8_t density = 0;
    int zone() const { return density & DENSITY_ZONE_MASK; }
};
// REQUIRES: read_dump_header(dump) == ok, block < TABLE_BLOCKS.
TrackPair track_pair(DumpView dump, std::size_t block);

// Block k when all its bytes are in the view, else nothing.
std::optional<gcr::BlockView> dump_block(DumpView dump, std::size_t block);

// The walk over the full tracks 1, 2, 3, ... as a stream reader would go:
// the header offset of the pair of the block at which the stream stands,
// and the offset at which it stands. Start a fresh one for track 1.
struct TrackWalk {
    std::size_t cursor = TRACK_TABLE_OFFSET;
    std::size_t position = DUMP_HEADER_SIZE;
};

// What the walk took for a track: the index of the block, and its bytes
// when all 8192 are in the dump.
struct TrackRead {
    std::size_t block = 0;
    std::optional<gcr::BlockView> bytes;
};

// The block of full track `track`, by the walk's rules: when the half-track
// number at the walk's pair is less than 2 * track, the block there belongs
// to a lower half track and is passed over (at most one per track; the
// pair of the block then taken is not compared). A block that is not there
// whole leaves the walk at the dump's end, so no later block is read
// either. The walk's pair moves on by one whether or not the block was
// there. Call it for tracks 1, 2, 3, ... in turn with one walk; a pair
// past the header (more than 120 passes) is never read.
// REQUIRES: read_dump_header(dump) == ok.
TrackRead read_track_block(DumpView dump, TrackWalk& walk, int track);

// The track-18 rule: when the half-track number of pair 17 (header byte 50)
// is 36, the dump holds one block per full track and track 18 is block 17;
// otherwise it is taken to hold a block for every half track, and track 18
// is block 34 (half track 36). The rule tests for equality where the walk
// tests for a smaller value, so the two can take different blocks.
// REQUIRES: read_dump_header(dump) == ok.
std::size_t track18_block_index(DumpView dump);

} // namespace rawdump
