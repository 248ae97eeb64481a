// A revolution read round and round: its least rotation by the
// two-candidate method, and the test for a sync mark across the wrap.
#include "gcr/revolution.hpp"

#include <algorithm>

#include "gcr/sync.hpp"

namespace gcr {

std::size_t least_rotation(std::span<const std::uint8_t> revolution)
{
    const std::size_t n = revolution.size();
    std::size_t i = 0, j = 1, k = 0;
    while (i < n && j < n && k < n) {
        const std::uint8_t a = revolution[(i + k) % n];
        const std::uint8_t b = revolution[(j + k) % n];
        if (a == b) {
            ++k;
            continue;
        }
        // The rotations at the larger side's start and the k after it are
        // each beaten by the one as far past the smaller side's start.
        if (a > b)
            i += k + 1;
        else
            j += k + 1;
        if (i == j)
            ++j;
        k = 0;
    }
    return n == 0 ? 0 : std::min(i, j);
}

bool holds_sync_mark(std::span<const std::uint8_t> revolution)
{
    const std::size_t n = revolution.size();
    // A run of 0xFF that never ends is no sync.
    if (std::all_of(revolution.begin(), revolution.end(), [](std::uint8_t b) { return b == SYNC_BYTE; }))
        return false;
    for (std::size_t i = 0; i < n; ++i)
        if ((revolution[i] & SYNC_LEAD_MASK) == SYNC_LEAD_MASK && revolution[(i + 1) % n] == SYNC_BYTE)
            return true;
    return false;
}

} // namespace gcr
