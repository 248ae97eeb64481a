// Sync marks and revolutions of a track block.
//
// A track block is the raw GCR byte stream of one track as the drive read
// it: it starts wherever the read started and runs on past the point where
// the revolution repeats. A sync mark is a byte whose two low bits are set
// followed by one or more 0xFF bytes; the drive finds every block of a
// track behind one. This module finds sync marks, measures one revolution
// of a block (where the content begins to repeat) and cuts it out, rotated
// to the track's natural starting point. All work is byte-aligned; nothing
// here prints, allocates or keeps state between calls.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace gcr {

// Size of one track block in a dump.
inline constexpr std::size_t TRACK_BLOCK_SIZE = 8192;
// Shortest and longest revolution that measure_track_cycle reports.
inline constexpr std::size_t MIN_CYCLE_LENGTH = 6018;
inline constexpr std::size_t MAX_CYCLE_LENGTH = 8184;

// A sync mark is a byte with both low bits set followed by one or more 0xFF.
inline constexpr std::uint8_t SYNC_BYTE = 0xFF;
inline constexpr std::uint8_t SYNC_LEAD_MASK = 0x03;

using TrackBlock = std::array<std::uint8_t, TRACK_BLOCK_SIZE>;
// A track block wherever its bytes are held (a TrackBlock, a dump in memory).
using BlockView = std::span<const std::uint8_t, TRACK_BLOCK_SIZE>;

// Moves `cursor` to the position after the next sync mark that lies wholly
// before `end` and returns 1; that position is before `end` and never holds
// 0xFF. When no such sync exists it sets `cursor` to `end` exactly (also
// when it stood beyond `end`) and returns 0; a 0xFF run that reaches `end`
// is no sync. Calling it in a loop visits the syncs one after another.
// Never reads at or beyond `end`.
int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end);

// Measures one revolution of the track block that starts at `cursor`.
//
// The revolution starts at the block's first byte or at the position after
// a sync, and ends at the position after a later sync where the same
// content begins again. "The same content" is tested on the seven bytes
// after each sync (the first group of the block behind it and two more
// bytes): a start S and a candidate end C agree when the seven bytes at S
// equal the seven at C and, walking both sides forward sync by sync in
// step, the seven bytes after each further sync agree, until the candidate
// side finds no further sync before the scan limit (8185 bytes into the
// block). The starts are tried in order (the block's first byte, then the
// position after each sync); for each, the candidate ends are the
// positions after the syncs that begin 6016 or more bytes after it, in
// order. The first pair that agrees wins: the earliest start, and for it
// the nearest repeat.
//
// On success sets `cursor` to the start and `cycle_end` to the end and
// returns their distance (MIN_CYCLE_LENGTH to MAX_CYCLE_LENGTH). On failure
// leaves `cursor`, sets `cycle_end` to it and returns 0.
// REQUIRES: TRACK_BLOCK_SIZE - 1 readable bytes at `cursor`.
// Reads only the first TRACK_BLOCK_SIZE - 1 bytes; linear in the block's syncs.
int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end);

// Takes `buffer`, which holds a revolution of `length` bytes twice, back to
// back, and gives the position in the first copy where the rotated
// revolution begins: the first 0xFF of the sync that ends the longest
// stretch from the position after one sync to the position after the next
// (the first of equal ones), or null when fewer than two syncs lie before
// buffer + 2 * length - 10.
// REQUIRES: 5 < length <= TRACK_BLOCK_SIZE.
// Never reads at or beyond buffer + 2 * length - 10.
const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length);

// Same buffer and result as locate_longest_gap, but the chosen sync is the
// first one followed by the GCR image of a header block of sector 0; null
// when there is none before the scan bound.
// REQUIRES: 5 < length <= TRACK_BLOCK_SIZE.
// Never reads at or beyond buffer + 2 * length - 10.
const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length);

// The alignment rule: the offset in `revolution` (0 to its size - 1) at
// which the track's starting point lies, so that the revolution rotated to
// begin there is the track as a G64 image keeps it. The starting point is
// the first 0xFF of the sync that ends the longest stretch between two
// syncs (locate_longest_gap), else of the first sync in front of sector
// 0's header block (locate_sector0_header), else the revolution's first
// byte, as it is. Gives 0 for an empty revolution and for one of 5 bytes
// or fewer, which hold too little for either search.
// REQUIRES: revolution.size() <= TRACK_BLOCK_SIZE.
// Reads only the revolution; its two-copy buffer is its own, on the stack.
std::size_t alignment_start(std::span<const std::uint8_t> revolution);

// Copies one revolution of `block` (measure_track_cycle), rotated by the
// alignment rule (alignment_start), to the front of `dest` and gives its
// length; gives 0 and leaves `dest` untouched when no revolution is found.
// Reentrant.
unsigned extract_track_cycle(std::span<std::uint8_t, MAX_CYCLE_LENGTH> dest, BlockView block);

} // namespace gcr
