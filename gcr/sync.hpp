// Sync marks and track cycles.
//
// A track block is the raw GCR byte stream of one track as the drive read it:
// it starts wherever the read started and runs on past the point where the
// revolution repeats. This module finds sync marks in such a block, measures
// one revolution (the track cycle) and cuts it out, rotated to the track's
// natural starting point. All work is byte-aligned; nothing here prints.
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

// Size of one track block in a dump, and of the buffer that holds it.
inline constexpr std::size_t TRACK_BLOCK_SIZE = 8192;
// Bytes compared after each sync when testing whether the track repeats.
inline constexpr std::size_t SYNC_MATCH_LENGTH = 7;
// End bound, from the block's first byte, of every search of the cycle
// measurement: a seven-byte comparison that starts before it stays inside.
inline constexpr std::size_t CYCLE_SCAN_LIMIT = TRACK_BLOCK_SIZE - SYNC_MATCH_LENGTH;
// Distance from a candidate cycle start at which the search for its repeat begins.
inline constexpr std::size_t CYCLE_MIN_OFFSET = 6016;
// The alignment searches stop this many bytes before the end of the two-copy buffer.
inline constexpr std::size_t ALIGN_SCAN_MARGIN = 10;
// The two-copy buffer of extract_track_cycle holds the largest cycle twice.
inline constexpr std::size_t CYCLE_SCRATCH_SIZE = 2 * TRACK_BLOCK_SIZE;
// Shortest and longest cycle that measure_track_cycle can report.
inline constexpr std::size_t MIN_CYCLE_LENGTH = CYCLE_MIN_OFFSET + 2;
inline constexpr std::size_t MAX_CYCLE_LENGTH = CYCLE_SCAN_LIMIT - 1;

// A sync mark is a byte with both low bits set followed by one or more 0xFF.
inline constexpr std::uint8_t SYNC_BYTE = 0xFF;
inline constexpr std::uint8_t SYNC_LEAD_MASK = 0x03;

using TrackBlock = std::array<std::uint8_t, TRACK_BLOCK_SIZE>;

// Moves `cursor` to the position after the next sync mark that lies wholly
// before `end` and returns 1; that position is before `end` and never holds
// 0xFF. When no such sync exists it sets `cursor` to `end` exactly (also when
// it stood beyond `end`) and returns 0; a 0xFF run that reaches `end` is no
// sync. Never reads at or beyond `end`.
int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end);

// Bit i of `ends` (word i / 64, bit i % 64) is set exactly when position
// begin + i is one that a seek_sync walk from `begin` with end bound
// begin + size stops at, that is the position after a sync. Fills
// sync_end_words(size) words; reads only the `size` bytes. A seek_sync from
// any p in the range reaches the first such position at p + 2 or later.
inline constexpr std::size_t SYNC_END_WORD_BITS = 64;
constexpr std::size_t sync_end_words(std::size_t size) { return (size + SYNC_END_WORD_BITS - 1) / SYNC_END_WORD_BITS; }
void mark_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends);

// Calls visit(e) for each sync end e that `ends` (marked over `size` bytes)
// holds, in increasing order, and stops at the first call that gives false;
// gives false then, else true.
template <typename Visit>
bool for_each_sync_end(const std::uint64_t* ends, std::size_t size, Visit visit)
{
    for (std::size_t w = 0; w < sync_end_words(size); ++w)
        for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1)
            if (!visit(w * SYNC_END_WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits))))
                return false;
    return true;
}

// The first position at `from` or later that `ends` (marked over `size`
// bytes by mark_sync_ends) marks as a sync end, or `size` when there is
// none. Reads only the sync_end_words(size) words.
std::size_t next_sync_end(const std::uint64_t* ends, std::size_t size, std::size_t from);

// Finds one revolution in the track block that starts at `cursor`: on
// success sets `cursor` to the cycle start and `cycle_end` to the position
// after the sync where the same content begins again, and returns the
// distance (MIN_CYCLE_LENGTH to MAX_CYCLE_LENGTH). On failure leaves `cursor`,
// sets `cycle_end` to it and returns 0. Reads only the first 8191 bytes.
int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end);

// Takes a buffer holding a measured cycle of `length` bytes twice, back to
// back, and gives the position in the first copy where the rotated cycle
// begins: the first 0xFF of the sync that ends the longest sync-to-sync
// stretch (the first of equal ones), or null when fewer than two syncs lie
// before the scan bound. Never reads at or beyond buffer + 2 * length - 10.
const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length);

// Same buffer and result as locate_longest_gap, but the chosen sync is the
// first one followed by the GCR image of a header block of sector 0; null
// when there is none before the scan bound.
const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length);

// Copies one revolution of `block`, rotated to the track's starting point,
// to the front of `dest` and gives its length; gives 0 and touches neither
// `dest` nor its scratch when no revolution is found. Uses one static
// scratch buffer, so it is not reentrant.
unsigned extract_track_cycle(std::span<std::uint8_t, MAX_CYCLE_LENGTH> dest, const TrackBlock& block);
