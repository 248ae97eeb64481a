#include "literal_cycle.hpp"

#include <cstddef>
#include <cstring>

namespace literal {
namespace {

std::array<std::uint8_t, CYCLE_SCRATCH_SIZE> scratch;

bool sector0_header_at(const std::uint8_t* g)
{
    return g[0] == 0x52 && (g[1] & 0xC0) == 0x40 && (g[2] & 0x0F) == 0x05 && (g[3] & 0xFC) == 0x28;
}

// Back over the sync run before p, wrapping from the cycle's first byte to
// its last through the second copy, then into the first copy.
const std::uint8_t* alignment_point(const std::uint8_t* buffer, unsigned length, const std::uint8_t* p)
{
    for (;;) {
        p = p - 1;
        if (p == buffer)
            p = buffer + length;
        if (*p != 0xFF)
            break;
    }
    p = p + 1;
    while (p >= buffer + length)
        p -= length;
    return p;
}

} // namespace

int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end)
{
    for (;;) {
        const std::uint8_t* q = cursor;
        if (q + 1 >= end) {
            cursor = end;
            return 0;
        }
        if ((q[0] & 0x03) == 0x03 && q[1] == 0xFF) {
            cursor = q + 1;
            while (*cursor == 0xFF) {
                ++cursor;
                if (cursor == end)
                    break;
            }
            return cursor < end ? 1 : 0;
        }
        cursor = q + 1;
    }
}

int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end)
{
    const std::uint8_t* const B = cursor;
    const std::uint8_t* const limit = B + CYCLE_SCAN_LIMIT;
    const std::uint8_t* S = B;
    for (;;) {
        if (S + CYCLE_MIN_OFFSET >= limit) {
            cycle_end = B;
            return 0;
        }
        const std::uint8_t* c = S + CYCLE_MIN_OFFSET;
        while (seek_sync(c, limit) != 0) {
            const std::uint8_t* a = S;
            const std::uint8_t* b = c;
            bool holds = false;
            for (;;) {
                bool same = true;
                for (std::size_t k = 0; k < SYNC_MATCH_LENGTH; ++k)
                    if (a[k] != b[k])
                        same = false;
                if (!same)
                    break;
                if (seek_sync(a, limit) == 0 || seek_sync(b, limit) == 0) {
                    holds = true;
                    break;
                }
            }
            if (holds) {
                cursor = S;
                cycle_end = c;
                return static_cast<int>(c - S);
            }
        }
        seek_sync(S, limit);
    }
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
    const std::uint8_t* const E = buffer + 2 * length - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    if (seek_sync(cur, E) == 0)
        return nullptr;
    const std::uint8_t* prev = cur;
    long best = 0;
    const std::uint8_t* at = nullptr;
    while (seek_sync(cur, E) == 1) {
        const long d = cur - prev;
        if (d > best) {
            best = d;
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
    const std::uint8_t* const E = buffer + 2 * length - ALIGN_SCAN_MARGIN;
    const std::uint8_t* cur = buffer;
    for (;;) {
        if (seek_sync(cur, E) == 0)
            return nullptr;
        if (sector0_header_at(cur))
            return alignment_point(buffer, length, cur);
    }
}

unsigned extract_track_cycle(std::uint8_t* dest, const std::uint8_t* block)
{
    const std::uint8_t* s = block;
    const std::uint8_t* e = nullptr;
    measure_track_cycle(s, e);
    if (e == s)
        return 0;
    const auto length = static_cast<unsigned>(e - s);
    std::memcpy(scratch.data(), s, length);
    std::memcpy(scratch.data() + length, s, length);
    const std::uint8_t* q = locate_longest_gap(scratch.data(), length);
    if (q == nullptr)
        q = locate_sector0_header(scratch.data(), length);
    if (q == nullptr)
        q = scratch.data();
    std::memcpy(dest, q, length);
    return length;
}

} // namespace literal
