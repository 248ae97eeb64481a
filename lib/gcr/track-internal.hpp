// Internals of the prepared track shared with the sector decoder: the key
// under which a header candidate is indexed. Not installed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "gcr/track.hpp"

namespace gcr {

// The sector and track codes of the group at `g` (codes 4 to 7: the low
// four bits of g[2], g[3] and g[4]) as one key. Two groups share it exactly
// when they decode to one sector number and one track number, for numbers
// from 0 to 254 (0xFF is also what an invalid code decodes to).
constexpr std::uint32_t candidate_key(const std::uint8_t* g)
{
    constexpr std::uint8_t CODES_4_5_OF_BYTE_2 = 0x0F;
    return static_cast<std::uint32_t>(g[2] & CODES_4_5_OF_BYTE_2) << 16 | static_cast<std::uint32_t>(g[3]) << 8 | g[4];
}

// The first header candidate of the copies whose key is `key`, as a
// position in the copies, or 2 * track.length when there is none.
std::size_t find_candidate(const PreparedTrack& track, std::uint32_t key);

// At least this many bytes of the copies follow a header candidate: a
// header block's ten GCR bytes and one more.
inline constexpr std::size_t CANDIDATE_MIN_REMAINING = 11;
// The search for the next candidate starts one byte past a candidate, so
// it finds the first sync that ends this many bytes or more after it.
inline constexpr std::size_t CANDIDATE_STEP = 3;

} // namespace gcr
