// The revolution search: where the content of a track block begins to repeat.
//
// Every search of the measurement ends at the same bound, so the syncs it
// can meet are the ones a single walk from the block's first byte visits.
// The seven bytes after each of them become one number (a window), and the
// question "does start s repeat at candidate c" becomes a comparison of two
// runs of windows, which one Z array over the reversed windows answers for
// all pairs at once. The search is therefore linear in the block's syncs,
// whatever the block holds, where the sync-by-sync procedure it stands for
// is quadratic and worse.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

#include "gcr/sync-internal.hpp"

namespace gcr {
namespace {

constexpr std::size_t WORD_BITS = SYNC_END_WORD_BITS;
constexpr std::size_t CYCLE_SCAN_WORDS = sync_end_words(CYCLE_SCAN_LIMIT);

// Sync ends lie at least two bytes apart and at least two bytes into the
// block, so the measurement meets at most this many windows, the block's
// first byte included.
constexpr std::size_t MAX_CYCLE_WINDOWS = (CYCLE_SCAN_LIMIT + 1) / 2 + 1;
static_assert(MAX_CYCLE_WINDOWS < 0xFFFF, "window indices are held in 16 bits");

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

// The sync ends of the scan range visited in order, a bit of a word at a
// time. A walk that runs out gives NO_SYNC_END, beyond every position.
constexpr std::size_t NO_SYNC_END = CYCLE_SCAN_WORDS * WORD_BITS;

struct EndWalk {
    const std::uint64_t* ends;
    std::size_t word;
    std::uint64_t bits;

    std::size_t next()
    {
        while (bits == 0) {
            if (++word >= CYCLE_SCAN_WORDS)
                return NO_SYNC_END;
            bits = ends[word];
        }
        const std::size_t e = word * WORD_BITS + static_cast<std::size_t>(std::countr_zero(bits));
        bits &= bits - 1;
        return e;
    }
    // Drops the next `count` sync ends, whole words at a time first; as
    // many must remain, and one more after them.
    void skip(std::size_t count)
    {
        for (;;) {
            const std::size_t in_word = count_ends(bits);
            if (in_word > count)
                break;
            count -= in_word;
            bits = ends[++word];
        }
        for (; count != 0; --count)
            bits &= bits - 1;
    }
};

// The state of one search. The windows X[0..n) are indexed by their rank
// among the sync ends, the block's first byte being index 0. A start at
// index s holds with the candidate at index c exactly when X[c..n) equals
// X[s..s + n - c): in the reversed sequence R that is Z_R[c - s] >= n - c,
// one look-up in its Z array. About 80 KB, on the caller's stack.
struct Search {
    const std::uint8_t* block;
    std::array<std::uint64_t, CYCLE_SCAN_WORDS> ends;
    std::size_t n = 0;
    // The starts, each with its position and the index difference to its
    // first candidate (the first sync ending MIN_CYCLE_LENGTH or more bytes
    // after it).
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> pos;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> first_difference;
    std::size_t starts = 0;
    std::size_t least_difference = 0;
    // The walk over the starts, left after the last start at `last_end`.
    EndWalk start_walk{};
    std::size_t last_end = 0;
    // The reversed windows, where each came from, and their Z array; the
    // entry for difference d is z[d - shift].
    std::array<std::uint64_t, MAX_CYCLE_WINDOWS> r;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> at;
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> z;
    std::size_t shift = 0;

    std::size_t agreement(std::size_t d) const { return z[d - shift]; }
};

// Step 1: the starts that have a candidate at all, with their first
// candidates. A start without one ends the list, as every later one has none.
void list_starts(Search& q)
{
    q.n = 1 + mark_sync_ends(q.block, CYCLE_SCAN_LIMIT, q.ends.data());
    // The first candidate of the first start is the first sync end
    // MIN_CYCLE_LENGTH or more bytes into the block; its index is n less the
    // sync ends from there on.
    constexpr std::size_t FIRST_CANDIDATE_WORD = MIN_CYCLE_LENGTH / WORD_BITS;
    const std::uint64_t before_first_candidate = (std::uint64_t{1} << (MIN_CYCLE_LENGTH % WORD_BITS)) - 1;
    std::size_t c = q.n - count_ends(q.ends[FIRST_CANDIDATE_WORD] & ~before_first_candidate);
    for (std::size_t w = FIRST_CANDIDATE_WORD + 1; w < CYCLE_SCAN_WORDS; ++w)
        c -= count_ends(q.ends[w]);

    q.start_walk = {q.ends.data(), 0, q.ends[0]};
    EndWalk candidates{q.ends.data(), FIRST_CANDIDATE_WORD, q.ends[FIRST_CANDIDATE_WORD] & ~before_first_candidate};
    std::size_t candidate = candidates.next();
    q.least_difference = q.n;
    std::size_t e = 0;
    for (; e + CYCLE_MIN_OFFSET < CYCLE_SCAN_LIMIT; e = q.start_walk.next()) {
        while (candidate < e + MIN_CYCLE_LENGTH) {
            candidate = candidates.next();
            ++c;
        }
        if (candidate == NO_SYNC_END)
            break;
        q.pos[q.starts] = static_cast<std::uint16_t>(e);
        q.first_difference[q.starts] = static_cast<std::uint16_t>(c - q.starts);
        q.least_difference = std::min(q.least_difference, c - q.starts);
        ++q.starts;
    }
    q.last_end = e;
}

// Step 2: the Z array of the reversed windows: z[d] is how far R[d..]
// agrees with R. A difference d holds for every start s whose last
// candidate index n - 1 - s lies in [d, d + z[d]). Only differences from
// least_difference on matter, and none of them agrees over more than the
// last tail = n - least_difference windows; when that part is shorter than
// the rest, the Z array is taken over it alone, a separator and the first
// tail windows, which are all those differences read. The windows go
// straight to their places, and those in between are never read.
void agreements(Search& q)
{
    const std::size_t n = q.n;
    const std::size_t tail = n - q.least_difference;
    const bool split = q.least_difference > tail;
    const std::size_t head = split ? tail : n;
    q.shift = split ? q.least_difference - tail - 1 : 0;
    // Window i < head lies at r[n - 1 - i - shift], window i >= n - tail at
    // r[n - 1 - i].
    auto put = [&q](std::size_t k, std::size_t e) {
        q.r[k] = window_after_byte(q.block + e);
        q.at[k] = static_cast<std::uint16_t>(e);
    };
    q.r[n - 1 - q.shift] = window_at_start(q.block);
    q.at[n - 1 - q.shift] = 0;
    for (std::size_t i = 1; i < q.starts; ++i)
        put(n - 1 - i - q.shift, q.pos[i]);
    // The start walk has given index `starts`, at last_end, last.
    std::size_t next = q.starts + 1;
    if (q.starts < head) {
        put(n - 1 - q.starts - q.shift, q.last_end);
        for (std::size_t i = q.starts + 1; i < head; ++i)
            put(n - 1 - i - q.shift, q.start_walk.next());
        next = head;
    }
    std::size_t m = n;
    if (split) {
        q.start_walk.skip(q.least_difference - next);
        for (std::size_t i = q.least_difference; i < n; ++i)
            put(n - 1 - i, q.start_walk.next());
        q.r[tail] = WINDOW_SEPARATOR;
        m = 2 * tail + 1;
    }
    z_array(q.r.data(), m, q.z.data());
}

// Step 3: the earliest start that holds with some candidate, or `starts`
// for none. Over the last candidate indices h in increasing order, a stack
// of the differences d <= h whose run [d, d + z[d]) covers h, the expired
// ones dropped from its top: its top is the largest. A start s, whose last
// candidate index is h = n - 1 - s, holds when some difference of its range
// [first_difference[s], h] covers h, that is when the top is in that range.
// The starts come in decreasing order, so the last that holds is the
// earliest. The top is held apart, with the end of its run (0 for none).
std::size_t earliest_start(const Search& q)
{
    std::array<std::uint16_t, MAX_CYCLE_WINDOWS> open, open_end;
    std::size_t depth = 0, top = 0, top_end = 0;
    std::size_t winner = q.starts;
    for (std::size_t h = q.least_difference; h < q.n; ++h) {
        if (const std::size_t run = q.agreement(h); run != 0) {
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
        const std::size_t s = q.n - 1 - h;
        if (s < q.starts && top_end > h && top >= q.first_difference[s])
            winner = s;
    }
    return winner;
}

// Step 4: the nearest repeat of start s, its smallest difference that
// covers its last candidate index; the position of the sync end of index
// s + d.
std::size_t nearest_repeat(const Search& q, std::size_t s)
{
    const std::size_t hi = q.n - 1 - s;
    std::size_t d = q.first_difference[s];
    while (d + q.agreement(d) <= hi)
        ++d;
    return q.at[q.n - 1 - (s + d)];
}

} // namespace

int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end)
{
    Search q;
    q.block = cursor;
    cycle_end = cursor;
    list_starts(q);
    if (q.starts == 0)
        return 0;
    agreements(q);
    const std::size_t s = earliest_start(q);
    if (s == q.starts)
        return 0;
    const std::size_t end = nearest_repeat(q, s);
    cursor = q.block + q.pos[s];
    cycle_end = q.block + end;
    return static_cast<int>(end - q.pos[s]);
}

} // namespace gcr
