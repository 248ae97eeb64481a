// Internals of the sync scan shared by the library's own modules, its
// tests and its fuzz targets: the bounds of the revolution search and the
// sync index, a bit per byte telling where a walk of seek_sync stops.
// Not installed; other programs use sync.hpp.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#include "gcr/sync.hpp"

// The scans use SSE2 where the host has it (every x86-64), unless
// GCR_PORTABLE_SCAN asks for the plain loops everywhere.
#if defined(__SSE2__) && !defined(GCR_PORTABLE_SCAN)
#include <emmintrin.h>
#define GCR_SCAN_SSE2 1
#endif

namespace gcr {

// Bytes compared after each sync when testing whether the track repeats.
inline constexpr std::size_t SYNC_MATCH_LENGTH = 7;
// End bound, from the block's first byte, of every search of the revolution
// measurement: a seven-byte comparison that starts before it stays inside.
inline constexpr std::size_t CYCLE_SCAN_LIMIT = TRACK_BLOCK_SIZE - SYNC_MATCH_LENGTH;
// Distance from a candidate start at which the search for its repeat begins.
inline constexpr std::size_t CYCLE_MIN_OFFSET = 6016;
// The alignment searches stop this many bytes before the end of the two-copy buffer.
inline constexpr std::size_t ALIGN_SCAN_MARGIN = 10;
// A two-copy buffer holds the largest block twice.
inline constexpr std::size_t CYCLE_SCRATCH_SIZE = 2 * TRACK_BLOCK_SIZE;

static_assert(MIN_CYCLE_LENGTH == CYCLE_MIN_OFFSET + 2, "the shortest sync is two bytes");
static_assert(MAX_CYCLE_LENGTH == CYCLE_SCAN_LIMIT - 1, "a revolution ends before the scan limit");

// The sync index: bit i of word i / 64 is set exactly when position
// begin + i is one where a seek_sync walk from `begin` with end bound
// begin + size stops, that is the position after a sync.
inline constexpr std::size_t SYNC_END_WORD_BITS = 64;
constexpr std::size_t sync_end_words(std::size_t size)
{
    return (size + SYNC_END_WORD_BITS - 1) / SYNC_END_WORD_BITS;
}

// Set bits of a word, summed in pairs, nibbles and bytes: the build targets
// hosts without a population-count instruction.
constexpr std::size_t count_bits(std::uint64_t x)
{
    constexpr std::uint64_t PAIRS = 0x5555555555555555, NIBBLES = 0x3333333333333333;
    constexpr std::uint64_t BYTES = 0x0F0F0F0F0F0F0F0F, BYTE_SUM = 0x0101010101010101;
    constexpr unsigned TOP_BYTE_SHIFT = 56;
    x -= (x >> 1) & PAIRS;
    x = (x & NIBBLES) + ((x >> 2) & NIBBLES);
    x = (x + (x >> 4)) & BYTES;
    return static_cast<std::size_t>((x * BYTE_SUM) >> TOP_BYTE_SHIFT);
}

// The sync ends marked in a word. Most words of a regular track hold none
// or one, which need no summing.
constexpr std::size_t count_ends(std::uint64_t bits)
{
    return (bits & (bits - 1)) != 0 ? count_bits(bits) : std::size_t{bits != 0};
}

// Fills the sync_end_words(size) words of `ends` with the sync index of the
// `size` bytes at `begin` and gives the number of sync ends. A seek_sync
// from any p in the range reaches the first marked position at p + 2 or
// later. Reads only the `size` bytes.
std::size_t mark_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends);

// Calls visit(e) for each sync end e that `ends` (marked over `size` bytes)
// holds, in increasing order, and stops at the first call that gives
// false; gives false then, else true.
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
// bytes) marks as a sync end, or `size` when there is none. Reads only the
// sync_end_words(size) words.
std::size_t next_sync_end(const std::uint64_t* ends, std::size_t size, std::size_t from);

// The GCR image of a group that starts with the header block mark 0x08 and
// has sector number 0 as its third byte, whatever the checksum and track:
// true when the four bytes at `g` are one.
bool is_sector0_header(const std::uint8_t* g);

} // namespace gcr
