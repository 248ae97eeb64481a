// Facts of one bare revolution of a track, read round and round as the
// head reads it: whether it holds a sync mark, and where it starts when
// the start must not depend on where a writer began it.
//
// A revolution has no first byte on the disk: a dump begins wherever the
// read began, a G64 writer wherever its alignment rule put the start. Its
// least rotation (the rotation that is lexicographically smallest as a
// string of unsigned bytes) is a start that every copy of the same
// revolution agrees on, whatever its rotation. It is found in linear time
// and constant space by the two-candidate method: two candidate starts i
// and j are compared k bytes on; at the first difference the larger one
// and the k bytes after it cannot begin the least rotation, so that
// candidate jumps past them. Every comparison moves k or a candidate on,
// and none of them passes the length, so the work is linear.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gcr/geometry.hpp"

namespace gcr {

// One revolution for each full track 1 to 42 (entry 0 is track 1), where
// an image or a dump has one; the bytes are the image's or the dump's.
using FullTrackRevolutions = std::array<std::optional<std::span<const std::uint8_t>>, LAST_TRACK>;

// The offset at which the least rotation of `revolution` begins, the
// smallest such offset when several rotations are equal (a revolution that
// repeats itself); 0 for an empty revolution. Linear in its length; reads
// only its bytes.
std::size_t least_rotation(std::span<const std::uint8_t> revolution);

// True when the revolution, read round and round, holds a sync mark: a
// byte with both low bits set, followed by a run of 0xFF that ends (so a
// revolution of nothing but 0xFF, a "killer" track, holds none, nor does a
// filler of gap bytes behind a single 0xFF). Linear; reads only its bytes.
bool holds_sync_mark(std::span<const std::uint8_t> revolution);

} // namespace gcr
