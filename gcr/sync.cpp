#include "gcr/sync.hpp"

#include <cstring>

namespace {

// The GCR image of a group that starts with the header block mark 0x08 and
// has sector number 0 as its third byte: fixed bits in the first four GCR
// bytes, whatever the checksum and track number.
constexpr std::uint8_t SECTOR0_G0 = 0x52;
constexpr std::uint8_t SECTOR0_G1_MASK = 0xC0, SECTOR0_G1 = 0x40;
constexpr std::uint8_t SECTOR0_G2_MASK = 0x0F, SECTOR0_G2 = 0x05;
constexpr std::uint8_t SECTOR0_G3_MASK = 0xFC, SECTOR0_G3 = 0x28;

bool is_sector0_header(const std::uint8_t* g)
{
    return g[0] == SECTOR0_G0 && (g[1] & SECTOR0_G1_MASK) == SECTOR0_G1 &&
           (g[2] & SECTOR0_G2_MASK) == SECTOR0_G2 && (g[3] & SECTOR0_G3_MASK) == SECTOR0_G3;
}

// The two-copy buffer: every rotation of a cycle of length n is the run of n
// bytes at some offset below n, and every search across the end of the
// revolution becomes a forward walk.
std::array<std::uint8_t, CYCLE_SCRATCH_SIZE> cycle_scratch;

// From the position after a sync (in either copy), walks back over the sync's
// 0xFF run to its first byte and reduces it into the first copy. The walk
// wraps from the first byte of the cycle to its last: the byte at `buffer` is
// looked at through its copy at buffer + length. It ends within one cycle,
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

int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    const std::uint8_t* q = cursor;
    if (q >= end || end - q < 2) {
        cursor = end;
        return 0;
    }
    // A sync begins at q' when its byte has both low bits set and q' + 1 is
    // 0xFF. Since 0xFF itself has both low bits set, it is enough to look for
    // each 0xFF at j > q: it ends a sync lead-in when the byte before it
    // qualifies, or, being a run's first byte, when the byte after it is 0xFF.
    const std::uint8_t* j = q + 1;
    for (;;) {
        j = static_cast<const std::uint8_t*>(std::memchr(j, SYNC_BYTE, static_cast<std::size_t>(end - j)));
        if (j == nullptr) {
            cursor = end;
            return 0;
        }
        if ((j[-1] & SYNC_LEAD_MASK) == SYNC_LEAD_MASK)
            break;
        if (end - j < 2) {
            cursor = end;
            return 0;
        }
        if (j[1] == SYNC_BYTE) {
            ++j;
            break;
        }
        j += 1;
    }
    // j is the first 0xFF after the lead byte: skip the rest of the run.
    while (j < end && *j == SYNC_BYTE)
        ++j;
    cursor = j;
    return j < end ? 1 : 0;
}

int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end)
{
    const std::uint8_t* const block = cursor;
    const std::uint8_t* const limit = block + CYCLE_SCAN_LIMIT;
    const std::uint8_t* start = block;
    // Starts are the block's first byte and then the position after each
    // sync; a start can hold only if its repeat fits before the limit.
    while (limit - start > static_cast<std::ptrdiff_t>(CYCLE_MIN_OFFSET)) {
        const std::uint8_t* candidate = start + CYCLE_MIN_OFFSET;
        while (seek_sync(candidate, limit)) {
            // Walk both sides sync by sync; the candidate side runs ahead and
            // is the one that runs out of syncs first.
            const std::uint8_t* a = start;
            const std::uint8_t* b = candidate;
            bool holds = false;
            while (std::memcmp(a, b, SYNC_MATCH_LENGTH) == 0) {
                if (!seek_sync(a, limit) || !seek_sync(b, limit)) {
                    holds = true;
                    break;
                }
            }
            if (holds) {
                cursor = start;
                cycle_end = candidate;
                return static_cast<int>(candidate - start);
            }
        }
        seek_sync(start, limit);
    }
    cycle_end = block;
    return 0;
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
    const std::uint8_t* const end = buffer + 2 * std::size_t{length} - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    if (!seek_sync(cur, end))
        return nullptr;
    const std::uint8_t* prev = cur;
    std::ptrdiff_t best = 0;
    const std::uint8_t* at = nullptr;
    while (seek_sync(cur, end)) {
        const std::ptrdiff_t stretch = cur - prev;
        if (stretch > best) {
            best = stretch;
            at = cur;
        }
        prev = cur;
    }
    if (best == 0)
        return nullptr;
    return alignment_point(buffer, length, at);
}

const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length)
{
    const std::uint8_t* const end = buffer + 2 * std::size_t{length} - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    for (;;) {
        if (!seek_sync(cur, end))
            return nullptr;
        if (is_sector0_header(cur))
            return alignment_point(buffer, length, cur);
    }
}

unsigned extract_track_cycle(std::span<std::uint8_t, MAX_CYCLE_LENGTH> dest, const TrackBlock& block)
{
    const std::uint8_t* start = block.data();
    const std::uint8_t* end = nullptr;
    measure_track_cycle(start, end);
    if (end == start)
        return 0;
    const auto length = static_cast<unsigned>(end - start);
    std::memcpy(cycle_scratch.data(), start, length);
    std::memcpy(cycle_scratch.data() + length, start, length);
    const std::uint8_t* q = locate_longest_gap(cycle_scratch.data(), length);
    if (q == nullptr)
        q = locate_sector0_header(cycle_scratch.data(), length);
    if (q == nullptr)
        q = cycle_scratch.data();
    std::memcpy(dest.data(), q, length);
    return length;
}
