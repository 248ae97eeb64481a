// Comparing reads: the rotation test as a prefix-function (Knuth-Morris-
// Pratt) search of one revolution in the other laid twice, the byte count
// of two revolutions rotated by the alignment rule, and the sectors whose
// decodes differ.
#include "gcr/compare.hpp"

#include <algorithm>
#include <array>
#include <cassert>

#include "gcr/revolution.hpp"
#include "gcr/sync.hpp"

namespace gcr {
namespace {

// Longest revolution compared: the prefix function's entries fit 16 bits.
static_assert(TRACK_BLOCK_SIZE <= 0xFFFF);

// The bytes that differ between `a` read round from `ia` and `b` from
// `ib`, up to the shorter length, plus the difference of the lengths.
std::size_t differences_from(std::span<const std::uint8_t> a, std::size_t ia, std::span<const std::uint8_t> b,
                             std::size_t ib)
{
    const std::size_t na = a.size(), nb = b.size();
    const std::size_t shorter = std::min(na, nb);
    std::size_t differing = std::max(na, nb) - shorter;
    for (std::size_t i = 0; i < shorter; ++i) {
        differing += a[ia] != b[ib] ? 1 : 0;
        if (++ia == na)
            ia = 0;
        if (++ib == nb)
            ib = 0;
    }
    return differing;
}

bool sector_differs(const SectorRead& a, const SectorRead& b)
{
    return a.code != b.code || !std::equal(a.data.begin(), a.data.end(), b.data.begin());
}

} // namespace

bool is_rotation(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    assert(a.size() <= TRACK_BLOCK_SIZE && b.size() <= TRACK_BLOCK_SIZE);
    const std::size_t n = b.size();
    if (a.size() != n)
        return false;
    if (n == 0)
        return true;

    // prefix[i]: the length of the longest proper prefix of b[0..i] that
    // is also its suffix.
    std::array<std::uint16_t, TRACK_BLOCK_SIZE> prefix;
    prefix[0] = 0;
    for (std::size_t i = 1, k = 0; i < n; ++i) {
        while (k > 0 && b[i] != b[k])
            k = prefix[k - 1];
        if (b[i] == b[k])
            ++k;
        prefix[i] = static_cast<std::uint16_t>(k);
    }

    // b is searched in a laid twice, without the last byte of the second
    // copy (a match ending there would start at a's own first byte, and
    // that one is met in the first copy).
    for (std::size_t i = 0, k = 0; i + 1 < 2 * n; ++i) {
        const std::uint8_t c = a[i < n ? i : i - n];
        while (k > 0 && c != b[k])
            k = prefix[k - 1];
        if (c == b[k])
            ++k;
        if (k == n)
            return true;
    }
    return false;
}

std::size_t aligned_differences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    assert(a.size() <= TRACK_BLOCK_SIZE && b.size() <= TRACK_BLOCK_SIZE);
    return differences_from(a, alignment_start(a), b, alignment_start(b));
}

RevolutionComparison compare_revolutions(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b)
{
    if (a.size() > TRACK_BLOCK_SIZE || b.size() > TRACK_BLOCK_SIZE) {
        const std::size_t differing = differences_from(a, least_rotation(a), b, least_rotation(b));
        return {differing == 0, differing};
    }
    if (is_rotation(a, b))
        return {true, 0};
    return {false, aligned_differences(a, b)};
}

std::bitset<MAX_SECTORS_PER_TRACK> differing_sectors(std::span<const SectorRead> a, std::span<const SectorRead> b)
{
    assert(a.size() == b.size() && a.size() <= static_cast<std::size_t>(MAX_SECTORS_PER_TRACK));
    std::bitset<MAX_SECTORS_PER_TRACK> differ;
    for (std::size_t s = 0; s < a.size(); ++s)
        differ[s] = sector_differs(a[s], b[s]);
    return differ;
}

std::bitset<MAX_SECTORS_PER_TRACK> differing_sectors(const TrackSectors& a, const TrackSectors& b)
{
    assert(a.count == b.count);
    std::bitset<MAX_SECTORS_PER_TRACK> differ;
    for (int s = 0; s < a.count; ++s)
        differ[static_cast<std::size_t>(s)] = sector_differs(sector_read(a, s), sector_read(b, s));
    return differ;
}

} // namespace gcr
