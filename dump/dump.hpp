// The raw track dump: a 256-byte header, then one 8192-byte block of raw GCR
// bytes for each track or half track that was read, in the order of the
// header's track table. No block count is stored: the blocks run to the end
// of the file.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "gcr/sync.hpp"

inline constexpr std::size_t DUMP_HEADER_SIZE = 256;
inline constexpr std::string_view DUMP_MAGIC = "ORKA-1541-RAW";
// Pair k of the track table (half-track number, density byte) is at 16 + 2k
// and belongs to block k.
inline constexpr std::size_t TRACK_TABLE_OFFSET = 16;
inline constexpr std::size_t TRACK_TABLE_PAIR_SIZE = 2;
// Low two bits of a density byte: the speed zone the track was read at.
inline constexpr std::uint8_t DENSITY_ZONE_MASK = 0x03;

using DumpHeader = std::array<std::uint8_t, DUMP_HEADER_SIZE>;

enum class DumpHeaderStatus { ok, short_header, bad_magic };

// Position of the walk over the dump: the header offset of the track-table
// pair of the block at which the stream stands.
struct TrackWalk {
    std::size_t cursor = TRACK_TABLE_OFFSET;
};

// Reads the header from the start of `dump` (opened "rb") into `header`:
// short_header when fewer than 256 bytes arrive, else bad_magic when the
// first 13 are not "ORKA-1541-RAW" (case matters), else ok with the stream at
// the first block.
DumpHeaderStatus read_dump_header(std::FILE* dump, DumpHeader& header);

// Places the stream at the first block, where a walk over the tracks starts
// with a fresh TrackWalk. The seek's outcome shows in the read that follows.
void seek_first_block(std::FILE* dump);

// Places the stream at the block of track 18: block 17 when header byte 50
// (the half-track number of pair 17) is 36, a dump of whole tracks; block 34,
// the place of half track 36 in a dump of every half track, otherwise. The
// seek's outcome shows in the read that follows.
void seek_track18_block(std::FILE* dump, const DumpHeader& header);

// Reads the block of full track `track` into `block`, passing over at most
// one block of a lower half track first, and advances `walk`. Call it for
// tracks 1, 2, 3, ... in turn with the stream at 256 and the walk fresh
// before track 1. Gives true only when all 8192 bytes arrived. Reads header
// bytes only inside the header, whatever the table holds, for tracks up to
// 42 (at most offset 180).
bool read_track_block(std::FILE* dump, const DumpHeader& header, TrackWalk& walk, int track, TrackBlock& block);
