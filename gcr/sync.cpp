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
constexpr std::size_t CYCLE_SCAN_WORDS = sync_end_words(CYCLE_SCAN_LIMIT);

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
// compares in one step. A sync end lies at least one byte into the block,
// so the window after it is taken with one 8-byte load that begins at the
// byte before it and never reaches past the window's last byte.
static_assert(SYNC_MATCH_LENGTH + 1 == sizeof(std::uint64_t), "a window and the byte before it fill one load");
constexpr unsigned BYTE_BITS = 8;
constexpr std::uint64_t WINDOW_MASK = ~std::uint64_t{0} >> BYTE_BITS;

std::uint64_t window_after_byte(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    std::memcpy(&v, p - 1, sizeof v);
    return std::endian::native == std::endian::little ? v >> BYTE_BITS : v & WINDOW_MASK;
}

// The same number for the window at the block's first byte, which has no
// byte before it.
std::uint64_t window_at_start(const std::uint8_t* p)
{
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < SYNC_MATCH_LENGTH; ++i) {
        const unsigned shift =
            BYTE_BITS * static_cast<unsigned>(std::endian::native == std::endian::little ? i : SYNC_MATCH_LENGTH - 1 - i);
        v |= std::uint64_t{p[i]} << shift;
    }
    return v;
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

// A value that no window takes: it keeps a comparison from running on past it.
constexpr std::uint64_t WINDOW_SEPARATOR = std::uint64_t{1} << 63;

// How many of the `count` windows at a and b agree before the first that
// differs.
std::size_t agreeing_windows(const std::uint64_t* a, const std::uint64_t* b, std::size_t count)
{
    std::size_t k = 0;
#ifdef GCR_SCAN_SSE2
    // Two windows a step once the first pair agrees, as long runs of equal
    // windows are what a block packed with syncs gives.
    constexpr std::size_t PER_STEP = sizeof(__m128i) / sizeof(std::uint64_t);
    constexpr int ALL_AGREE = 0xFFFF;
    if (count != 0 && a[0] == b[0]) {
        for (k = 1; k + PER_STEP <= count; k += PER_STEP) {
            const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a + k));
            const __m128i y = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + k));
            if (_mm_movemask_epi8(_mm_cmpeq_epi32(x, y)) != ALL_AGREE)
                break;
        }
    }
#endif
    while (k < count && a[k] == b[k])
        ++k;
    return k;
}

// The Z array of s[0..m): z[i] is the length of the longest common prefix of
// s and s[i..m), z[0] = m. Inside the box [l, right) that agrees with
// s[0..right - l), s[0..right) repeats with period l, so the entry copied
// for i is the one at i mod l, which was settled before the box began: a
// block whose windows repeat with a short period then never waits for the
// entry it has just stored.
void z_array(const std::uint64_t* s, std::size_t m, std::uint16_t* z)
{
    z[0] = static_cast<std::uint16_t>(m);
    for (std::size_t i = 1, l = 0, right = 0, in_period = 0; i < m; ++i) {
        std::size_t k = 0;
        if (i >= right) {
            // Outside every box most windows differ from the first at once.
            if (s[i] != s[0]) {
                z[i] = 0;
                continue;
            }
            k = 1 + agreeing_windows(s + 1, s + i + 1, m - i - 1);
        } else {
            k = right - i;
            if (in_period != 0 && z[in_period] < k)
                k = z[in_period];
            else
                k += agreeing_windows(s + k, s + i + k, m - i - k);
        }
        z[i] = static_cast<std::uint16_t>(k);
        if (i + k > right) {
            l = i;
            right = i + k;
            in_period = 0;
        }
        // i + 1 - l, reduced modulo l.
        if (++in_period == l)
            in_period = 0;
    }
}

// The sync ends marked in a word. Most words of a regular track hold none
// or one, which need no summing.
std::size_t count_ends(std::uint64_t bits)
{
    return (bits & (bits - 1)) != 0 ? count_bits(bits) : std::size_t{bits != 0};
}

// Position e is the end of a sync exactly when byte e is not 0xFF, byte
// e - 1 is 0xFF and byte e - 2 has both low bits set (which 0xFF has): the
// run before e then has a lead byte inside the range. A run that reaches
// the bound ends no sync. Built 64 bytes at a time from byte masks; gives
// the number of sync ends marked.
std::size_t mark_and_count_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends)
{
    std::size_t marked = 0;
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
        marked += count_ends(e);
        prev_ff = ff;
        prev_lead = lead;
    }
    return marked;
}

} // namespace


void mark_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends)
{
    mark_and_count_sync_ends(begin, size, ends);
}

std::size_t next_sync_end(const std::uint64_t* ends, std::size_t size, std::size_t from)
{
    const std::size_t words = sync_end_words(size);
    std::size_t w = from / WORD_BITS;
    if (w >= words)
        return size;
    std::uint64_t bits = ends[w] & (~std::uint64_t{0} << (from % WORD_BITS));
    while (bits == 0) {
        if (++w == words)
            return size;
        bits = ends[w];
    }
    return w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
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
    const std::size_t n = 1 + mark_and_count_sync_ends(block, CYCLE_SCAN_LIMIT, ends.data());

    // The windows are indexed by their rank among the sync ends, the block's
    // first byte being index 0; the first candidate of the first start is
    // the first sync end MIN_CYCLE_LENGTH or more bytes into the block.
    constexpr std::size_t FIRST_CANDIDATE_WORD = MIN_CYCLE_LENGTH / WORD_BITS;
    const std::uint64_t before_first_candidate = (std::uint64_t{1} << (MIN_CYCLE_LENGTH % WORD_BITS)) - 1;
    std::size_t c = n - count_ends(ends[FIRST_CANDIDATE_WORD] & ~before_first_candidate);
    for (std::size_t w = FIRST_CANDIDATE_WORD + 1; w < CYCLE_SCAN_WORDS; ++w)
        c -= count_ends(ends[w]);

    // Two walks over the sync ends in order, a bit of a word at a time: one
    // over the starts, one over the candidates. A walk that runs out gives
    // NO_SYNC_END, which lies beyond every position.
    constexpr std::size_t NO_SYNC_END = CYCLE_SCAN_WORDS * WORD_BITS;
    std::size_t start_word = 0, candidate_word = FIRST_CANDIDATE_WORD;
    std::uint64_t start_bits = ends[0], candidate_bits = ends[FIRST_CANDIDATE_WORD] & ~before_first_candidate;
    auto next_end = [&ends](std::size_t& w, std::uint64_t& bits) {
        while (bits == 0) {
            if (++w >= CYCLE_SCAN_WORDS)
                return NO_SYNC_END;
            bits = ends[w];
        }
        const std::size_t e = w * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        return e;
    };
    // Drops the next `count` sync ends of a walk, whole words at a time
    // first; as many must remain, and one more after them.
    auto skip_ends = [&ends](std::size_t& w, std::uint64_t& bits, std::size_t count) {
        for (;;) {
            const std::size_t in_word = count_ends(bits);
            if (in_word > count)
                break;
            count -= in_word;
            bits = ends[++w];
        }
        for (; count != 0; --count)
            bits &= bits - 1;
    };
    std::size_t candidate = next_end(candidate_word, candidate_bits);

    // The starts, each with the index difference to its first candidate
    // (the first sync ending MIN_CYCLE_LENGTH or more bytes after it); a
    // start without a candidate ends the list, as every later one has none.
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> pos;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> first_difference;
    std::size_t starts = 0;
    std::size_t least_difference = n;
    std::size_t e = 0;
    for (; e + CYCLE_MIN_OFFSET < CYCLE_SCAN_LIMIT; e = next_end(start_word, start_bits)) {
        while (candidate < e + MIN_CYCLE_LENGTH) {
            candidate = next_end(candidate_word, candidate_bits);
            ++c;
        }
        if (candidate == NO_SYNC_END)
            break;
        pos[starts] = static_cast<std::uint16_t>(e);
        first_difference[starts] = static_cast<std::uint16_t>(c - starts);
        least_difference = std::min(least_difference, c - starts);
        ++starts;
    }
    if (starts == 0) {
        cycle_end = block;
        return 0;
    }

    // The Z array of the reversed windows: z[d] is how far R[d..] agrees
    // with R. A difference d holds for every start s whose last candidate
    // index n - 1 - s lies in [d, d + z[d]). Only differences from
    // least_difference on matter, and none of them agrees over more than the
    // last tail = n - least_difference windows; when that part is shorter
    // than the rest, the Z array is taken over it alone, a separator and the
    // first tail windows, which are all those differences read. Its entry
    // for difference d is then z[d - shift]. The windows go straight to
    // their places, and those in between are never read.
    const std::size_t tail = n - least_difference;
    const bool split = least_difference > tail;
    const std::size_t head = split ? tail : n;
    const std::size_t shift = split ? least_difference - tail - 1 : 0;
    // Window i < head lies at r[n - 1 - i - shift], window i >= n - tail at
    // r[n - 1 - i]; at[] holds the position each came from.
    std::array<std::uint64_t, MAX_CYCLE_WINDOWS> r;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> at;
    auto put = [&r, &at, block](std::size_t k, std::size_t e) {
        r[k] = window_after_byte(block + e);
        at[k] = static_cast<std::uint16_t>(e);
    };
    r[n - 1 - shift] = window_at_start(block);
    at[n - 1 - shift] = 0;
    for (std::size_t i = 1; i < starts; ++i)
        put(n - 1 - i - shift, pos[i]);
    // The start walk has given index starts, at e, last.
    std::size_t next = starts + 1;
    if (starts < head) {
        put(n - 1 - starts - shift, e);
        for (std::size_t i = starts + 1; i < head; ++i)
            put(n - 1 - i - shift, next_end(start_word, start_bits));
        next = head;
    }
    std::size_t m = n;
    if (split) {
        skip_ends(start_word, start_bits, least_difference - next);
        for (std::size_t i = least_difference; i < n; ++i)
            put(n - 1 - i, next_end(start_word, start_bits));
        r[tail] = WINDOW_SEPARATOR;
        m = 2 * tail + 1;
    }
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> z;
    z_array(r.data(), m, z.data());
    auto agreement = [&z, shift](std::size_t d) { return std::size_t{z[d - shift]}; };

    // Over the last candidate indices h in increasing order, a stack of the
    // differences d <= h whose run [d, d + z[d]) covers h, the expired ones
    // dropped from its top: its top is the largest. A start s, whose last
    // candidate index is h = n - 1 - s, holds when some difference of its
    // range [first_difference[s], h] covers h, that is when the top is in
    // that range. The starts come in decreasing order, so the last that
    // holds is the earliest.
    // The top is held apart, with the end of its run (0 for none).
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> open, open_end;
    std::size_t depth = 0, top = 0, top_end = 0;
    std::size_t winner = starts;
    for (std::size_t h = least_difference; h < n; ++h) {
        if (const std::size_t run = agreement(h); run != 0) {
            open[depth] = static_cast<std::uint16_t>(top);
            open_end[depth++] = static_cast<std::uint16_t>(top_end);
            top = h;
            top_end = h + run;
        }
        while (top_end <= h && depth != 0) {
            --depth;
            top = open[depth];
            top_end = open_end[depth];
        }
        const std::size_t s = n - 1 - h;
        if (s < starts && top_end > h && top >= first_difference[s])
            winner = s;
    }
    if (winner == starts) {
        cycle_end = block;
        return 0;
    }

    // The winning start takes its smallest difference that covers its last
    // candidate index; the cycle ends at the sync end of index s + d.
    const std::size_t s = winner, hi = n - 1 - s;
    std::size_t d = first_difference[s];
    while (d + agreement(d) <= hi)
        ++d;
    const std::size_t end = at[n - 1 - (s + d)];
    cursor = block + pos[s];
    cycle_end = block + end;
    return static_cast<int>(end - pos[s]);
}

const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length)
{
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
