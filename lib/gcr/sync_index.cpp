// The sync index: one pass over a buffer that marks, a bit per byte, every
// position after a sync mark, and the sync scan itself.
//
// The index is built 64 bytes at a time from two masks per word (which
// bytes are 0xFF, which have both low bits set), so marking a block costs
// one linear pass whatever it holds; a walk over the syncs is then a walk
// over set bits. seek_sync skips a sync's 0xFF run eight bytes at a time.
#include <algorithm>
#include <cstring>

#include "gcr/sync-internal.hpp"

namespace gcr {
namespace {

constexpr std::size_t WORD_BITS = SYNC_END_WORD_BITS;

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

} // namespace

// Position e is the end of a sync exactly when byte e is not 0xFF, byte
// e - 1 is 0xFF and byte e - 2 has both low bits set (which 0xFF has): the
// run before e then has a lead byte inside the range. A run that reaches
// the bound ends no sync.
std::size_t mark_sync_ends(const std::uint8_t* begin, std::size_t size, std::uint64_t* ends)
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

} // namespace gcr
