#include "gcr/sync.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__) && !defined(GCR_PORTABLE_SCAN)
#include <emmintrin.h>
#define GCR_SCAN_SSE2 1
#endif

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

constexpr std::size_t WORD_BITS = SYNC_END_WORD_BITS;
constexpr std::size_t words_for(std::size_t bytes) { return sync_end_words(bytes); }
constexpr std::size_t CYCLE_SCAN_WORDS = words_for(CYCLE_SCAN_LIMIT);

// Sync ends lie at least two bytes apart and at least two bytes into the
// block, so the measurement meets at most this many windows, the block's
// first byte included.
constexpr std::size_t MAX_CYCLE_WINDOWS = (CYCLE_SCAN_LIMIT + 1) / 2 + 1;
static_assert(MAX_CYCLE_WINDOWS < 0xFFFF, "window indices are held in 16 bits");

// Bit i of the two masks tells whether byte i is 0xFF and whether it has
// both low bits set, for the `count` bytes at p (count <= 64). Most stretches
// of a track hold no 0xFF at all, and then only the lead bit of the last
// byte is needed, for a sync whose one 0xFF opens the next stretch.
void byte_masks(const std::uint8_t* p, std::size_t count, std::uint64_t& ff, std::uint64_t& lead)
{
#ifdef GCR_SCAN_SSE2
    if (count == WORD_BITS) {
        const __m128i all_ones = _mm_set1_epi8(static_cast<char>(SYNC_BYTE));
        const __m128i low_bits = _mm_set1_epi8(static_cast<char>(SYNC_LEAD_MASK));
        const auto* v = reinterpret_cast<const __m128i*>(p);
        const __m128i x0 = _mm_loadu_si128(v), x1 = _mm_loadu_si128(v + 1);
        const __m128i x2 = _mm_loadu_si128(v + 2), x3 = _mm_loadu_si128(v + 3);
        const __m128i f0 = _mm_cmpeq_epi8(x0, all_ones), f1 = _mm_cmpeq_epi8(x1, all_ones);
        const __m128i f2 = _mm_cmpeq_epi8(x2, all_ones), f3 = _mm_cmpeq_epi8(x3, all_ones);
        if (_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(f0, f1), _mm_or_si128(f2, f3))) == 0) {
            // No sync ends here, but the last byte may still lead a single
            // 0xFF at the start of the next word.
            ff = 0;
            lead = std::uint64_t{(p[WORD_BITS - 1] & SYNC_LEAD_MASK) == SYNC_LEAD_MASK} << (WORD_BITS - 1);
            return;
        }
        auto bits = [](__m128i m, int shift) {
            return std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(m))} << shift;
        };
        auto leads = [&](__m128i x) { return _mm_cmpeq_epi8(_mm_and_si128(x, low_bits), low_bits); };
        ff = bits(f0, 0) | bits(f1, 16) | bits(f2, 32) | bits(f3, 48);
        lead = bits(leads(x0), 0) | bits(leads(x1), 16) | bits(leads(x2), 32) | bits(leads(x3), 48);
        return;
    }
#endif
    ff = 0;
    lead = 0;
    for (std::size_t i = 0; i < count; ++i) {
        ff |= std::uint64_t{p[i] == SYNC_BYTE} << i;
        lead |= std::uint64_t{(p[i] & SYNC_LEAD_MASK) == SYNC_LEAD_MASK} << i;
    }
}

// The SYNC_MATCH_LENGTH bytes at p as one number below 2^56, so a window
// compares in one step: its first four bytes and its last three, taken with
// two plain 4-byte loads on a host of either byte order.
std::uint64_t window_at(const std::uint8_t* p)
{
    static_assert(SYNC_MATCH_LENGTH == 7, "a window is two overlapping 4-byte loads");
    std::uint32_t first = 0, last = 0;
    std::memcpy(&first, p, sizeof first);
    std::memcpy(&last, p + SYNC_MATCH_LENGTH - sizeof last, sizeof last);
    constexpr unsigned SHARED_BYTE_BITS = 8; // the byte both loads hold
    const std::uint32_t tail = std::endian::native == std::endian::little
                                   ? last >> SHARED_BYTE_BITS
                                   : last & (~std::uint32_t{0} >> SHARED_BYTE_BITS);
    return std::uint64_t{first} | std::uint64_t{tail} << 32;
}

// A value that no window takes: it keeps a comparison from running on past it.
constexpr std::uint64_t WINDOW_SEPARATOR = std::uint64_t{1} << 63;

// The Z array of s[0..m): z[i] is the length of the longest common prefix of
// s and s[i..m), z[0] = m.
void z_array(const std::uint64_t* s, std::size_t m, std::uint16_t* z)
{
    z[0] = static_cast<std::uint16_t>(m);
    for (std::size_t i = 1, l = 0, right = 0; i < m; ++i) {
        std::size_t k = 0;
        if (i < right) {
            k = z[i - l];
            if (k > right - i)
                k = right - i;
        }
        while (i + k < m && s[k] == s[i + k])
            ++k;
        z[i] = static_cast<std::uint16_t>(k);
        if (i + k > right) {
            l = i;
            right = i + k;
        }
    }
}

} // namespace

// Position e is the end of a sync exactly when byte e is not 0xFF, byte
// e - 1 is 0xFF and byte e - 2 has both low bits set (which 0xFF has): the
// run before e then has a lead byte inside the range. A run that reaches
// the bound ends no sync. Built 64 bytes at a time from byte masks.
void mark_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends)
{
    std::uint64_t prev_ff = 0, prev_lead = 0;
    for (std::size_t w = 0, at = 0; at < size; ++w, at += WORD_BITS) {
        const std::size_t count = std::min(WORD_BITS, size - at);
        std::uint64_t ff = 0, lead = 0;
        byte_masks(begin + at, count, ff, lead);
        // For the first bits of a word, bytes e - 1 and e - 2 lie in the word before.
        std::uint64_t e = ~ff & ((ff << 1) | (prev_ff >> (WORD_BITS - 1))) &
                          ((lead << 2) | (prev_lead >> (WORD_BITS - 2)));
        if (count < WORD_BITS)
            e &= (std::uint64_t{1} << count) - 1;
        ends[w] = e;
        prev_ff = ff;
        prev_lead = lead;
    }
}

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
    // j is the first 0xFF after the lead byte: skip the rest of the run,
    // eight bytes at a time while they are all 0xFF.
    for (std::uint64_t eight = 0; end - j >= static_cast<std::ptrdiff_t>(sizeof eight); j += sizeof eight) {
        std::memcpy(&eight, j, sizeof eight);
        if (eight != ~std::uint64_t{0})
            break;
    }
    while (j < end && *j == SYNC_BYTE)
        ++j;
    cursor = j;
    return j < end ? 1 : 0;
}

int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end)
{
    // Every search of the measurement ends at the same bound, so the syncs it
    // can ever meet are the ones a single walk from the block's first byte
    // visits; from any position p that walk's first sync ending at p + 2 or
    // later is the one a search from p finds. With the seven bytes after each
    // of them (and after the block's first byte) as one number, X[0..n), a
    // start at index s holds with the candidate at index c exactly when
    // X[c..n) equals X[s..s + n - c): in the reversed sequence R that is
    // Z_R[c - s] >= n - c, a single look-up in its Z array. Which difference
    // d = c - s holds for a start is then read off the Z array as a whole,
    // so the cost is linear in the number of syncs, whatever the block holds.
    const std::uint8_t* const block = cursor;
    std::array<std::uint64_t, CYCLE_SCAN_WORDS> ends;
    mark_sync_ends(block, CYCLE_SCAN_LIMIT, ends.data());

    // The positions in order, and their windows stored from the top of the
    // array down, so that they read in reverse order from r on.
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> pos;
    std::array<std::uint64_t, MAX_CYCLE_WINDOWS> reversed;
    std::uint64_t* top = reversed.data() + MAX_CYCLE_WINDOWS;
    std::size_t n = 0;
    pos[n++] = 0;
    *--top = window_at(block);
    for (std::size_t w = 0; w < CYCLE_SCAN_WORDS; ++w) {
        for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1) {
            const std::size_t e = w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
            pos[n++] = static_cast<std::uint16_t>(e);
            *--top = window_at(block + e);
        }
    }
    const std::uint64_t* const r = top;

    // The starts, each with the index difference to its first candidate
    // (the first sync ending MIN_CYCLE_LENGTH or more bytes after it); a
    // start without a candidate ends the list, as every later one has none.
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> first_difference;
    std::size_t starts = 0;
    std::size_t least_difference = n;
    for (std::size_t s = 0, c = 1; s < n && pos[s] + CYCLE_MIN_OFFSET < CYCLE_SCAN_LIMIT; ++s) {
        while (c < n && pos[c] < pos[s] + MIN_CYCLE_LENGTH)
            ++c;
        if (c == n)
            break;
        first_difference[starts++] = static_cast<std::uint16_t>(c - s);
        least_difference = std::min(least_difference, c - s);
    }
    if (starts == 0) {
        cycle_end = block;
        return 0;
    }

    // The Z array of the reversed windows: z[d] is how far R[d..] agrees
    // with R. A difference d holds for every start s whose last candidate
    // index n - 1 - s lies in [d, d + z[d]). Only differences from
    // least_difference on matter, and none of them agrees over more than the
    // last n - least_difference windows; when that part is short, the Z
    // array is taken over it alone, a separator and the part of R those
    // differences read, laid out in place just below them.
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> z;
    const std::size_t tail = n - least_difference;
    if (least_difference > tail) {
        const std::size_t at = least_difference - tail - 1;
        std::memmove(top + at, r, tail * sizeof *r);
        top[at + tail] = WINDOW_SEPARATOR;
        z_array(top + at, 2 * tail + 1, z.data() + at);
    } else {
        z_array(r, n, z.data());
    }

    // cover[h] is the largest difference d <= h, of those that some start
    // may take, whose run covers h (0 for none): a stack of such
    // differences, the expired ones dropped from its top.
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> cover;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> open;
    std::size_t depth = 0;
    for (std::size_t h = least_difference; h < n; ++h) {
        if (z[h] != 0)
            open[depth++] = static_cast<std::uint16_t>(h);
        while (depth != 0 && open[depth - 1] + std::size_t{z[open[depth - 1]]} <= h)
            --depth;
        cover[h] = depth != 0 ? open[depth - 1] : 0;
    }

    // A start s holds when some difference of its candidate range [lo, hi]
    // covers hi; the largest covering one is cover[hi], so one look-up tells,
    // and only the winning start searches for its smallest.
    for (std::size_t s = 0; s < starts; ++s) {
        const std::size_t lo = first_difference[s], hi = n - 1 - s;
        if (hi < least_difference || cover[hi] < lo)
            continue;
        std::size_t d = lo;
        while (d + z[d] <= hi)
            ++d;
        cursor = block + pos[s];
        cycle_end = block + pos[s + d];
        return static_cast<int>(pos[s + d] - pos[s]);
    }
    cycle_end = block;
    return 0;
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
    // The syncs that a walk from the buffer's start meets, all marked in one
    // pass, then visited in order.
    const std::size_t size = 2 * std::size_t{length} - ALIGN_SCAN_MARGIN;
    std::array<std::uint64_t, words_for(CYCLE_SCRATCH_SIZE)> ends;
    mark_sync_ends(buffer, size, ends.data());
    bool seen = false;
    std::size_t prev = 0, best = 0, at = 0;
    for (std::size_t w = 0; w < words_for(size); ++w) {
        for (std::uint64_t bits = ends[w]; bits != 0; bits &= bits - 1) {
            const std::size_t cur = w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
            if (seen && cur - prev > best) {
                best = cur - prev;
                at = cur;
            }
            seen = true;
            prev = cur;
        }
    }
    if (best == 0)
        return nullptr;
    return alignment_point(buffer, length, buffer + at);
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
