// Alignment and extraction: one revolution cut out of a track block,
// rotated to the track's natural starting point.
//
// The revolution is laid twice, back to back, in a two-copy buffer, so every
// rotation is a run of contiguous bytes and every search that may cross the
// end of the revolution (a stretch between syncs, a header, the walk back
// over a sync's run) is one forward walk.
#include <algorithm>
#include <array>
#include <cassert>
#include <cstring>

#include "gcr/sync-internal.hpp"

namespace gcr {
namespace {

// The GCR image of a group that starts with the header block mark 0x08 and
// has sector number 0 as its third byte: fixed bits in the first four GCR
// bytes, whatever the checksum and track number.
constexpr std::uint8_t SECTOR0_G0 = 0x52;
constexpr std::uint8_t SECTOR0_G1_MASK = 0xC0, SECTOR0_G1 = 0x40;
constexpr std::uint8_t SECTOR0_G2_MASK = 0x0F, SECTOR0_G2 = 0x05;
constexpr std::uint8_t SECTOR0_G3_MASK = 0xFC, SECTOR0_G3 = 0x28;


// From the position after a sync (in either copy), walks back over the sync's
// 0xFF run to its first byte and reduces it into the first copy. The walk
// wraps from the first byte of the revolution to its last: the byte at `buffer` is
// looked at through its copy at buffer + length. It ends within one revolution,
// since the byte after any sync is not 0xFF.
const std::uint8_t* alignment_point(const std::uint8_t* buffer, unsigned length, const std::uint8_t* p)
{
    do {
        --p;
        if (p == buffer)
            p = buffer + length;
    } while (*p == SYNC_BYTE);
    ++p;
    while (p >= buffer + length)
        p -= length;
    return p;
}

} // namespace

bool is_sector0_header(const std::uint8_t* g)
{
    return g[0] == SECTOR0_G0 && (g[1] & SECTOR0_G1_MASK) == SECTOR0_G1 &&
           (g[2] & SECTOR0_G2_MASK) == SECTOR0_G2 && (g[3] & SECTOR0_G3_MASK) == SECTOR0_G3;
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
    assert(2 * std::size_t{length} > ALIGN_SCAN_MARGIN && length <= TRACK_BLOCK_SIZE);
    // The syncs that a walk from the buffer's start meets, all marked in one
    // pass, then visited in order.
    const std::size_t size = 2 * std::size_t{length} - ALIGN_SCAN_MARGIN;
    std::array<std::uint64_t, sync_end_words(CYCLE_SCRATCH_SIZE)> ends;
    mark_sync_ends(buffer, size, ends.data());
    bool seen = false;
    std::size_t prev = 0, best = 0, at = 0;
    for_each_sync_end(ends.data(), size, [&](std::size_t cur) {
        if (seen && cur - prev > best) {
            best = cur - prev;
            at = cur;
        }
        seen = true;
        prev = cur;
        return true;
    });
    if (best == 0)
        return nullptr;
    return alignment_point(buffer, length, buffer + at);
}

const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length)
{
    assert(2 * std::size_t{length} > ALIGN_SCAN_MARGIN && length <= TRACK_BLOCK_SIZE);
    const std::uint8_t* const end = buffer + 2 * std::size_t{length} - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    for (;;) {
        if (!seek_sync(cur, end))
            return nullptr;
        if (is_sector0_header(cur))
            return alignment_point(buffer, length, cur);
    }
}

std::size_t alignment_start(std::span<const std::uint8_t> revolution)
{
    assert(revolution.size() <= TRACK_BLOCK_SIZE);
    const auto length = static_cast<unsigned>(revolution.size());
    if (2 * std::size_t{length} <= ALIGN_SCAN_MARGIN)
        return 0;
    std::array<std::uint8_t, CYCLE_SCRATCH_SIZE> copies;
    std::memcpy(copies.data(), revolution.data(), length);
    std::memcpy(copies.data() + length, revolution.data(), length);
    const std::uint8_t* q = locate_longest_gap(copies.data(), length);
    if (q == nullptr)
        q = locate_sector0_header(copies.data(), length);
    return q == nullptr ? 0 : static_cast<std::size_t>(q - copies.data());
}

unsigned extract_track_cycle(std::span<std::uint8_t, MAX_CYCLE_LENGTH> dest, BlockView block)
{
    const std::uint8_t* start = block.data();
    const std::uint8_t* end = nullptr;
    measure_track_cycle(start, end);
    if (end == start)
        return 0;
    const std::span<const std::uint8_t> revolution(start, end);
    const std::size_t at = alignment_start(revolution);
    std::rotate_copy(revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(at), revolution.end(),
                     dest.begin());
    return static_cast<unsigned>(revolution.size());
}

} // namespace gcr
