// Two reads of one disk compared: their revolutions of a track (or half
// track) and the sectors decoded from them.
//
// A read starts wherever the head happened to be, so two reads of an
// unchanged track give the same revolution from different points: one is
// a rotation of the other. That is tested exactly, by a search for one
// revolution in the other laid twice. Where they are not rotations of each
// other, both are rotated by the alignment rule (alignment_start, the
// rotation a G64 image's tracks get) and compared byte for byte, which
// tells how much of the track changed. Nothing here prints or keeps state.
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"

namespace gcr {

// True when `b` is `a` rotated: both have one length and `b` occurs in
// `a` laid twice, back to back (two empty revolutions are rotations).
// REQUIRES: a.size() <= TRACK_BLOCK_SIZE, b.size() <= TRACK_BLOCK_SIZE.
// Linear in the length (a prefix-function search); nothing is allocated.
bool is_rotation(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The bytes that differ between `a` and `b`, both rotated by the alignment
// rule: the positions, up to the shorter length, at which the rotated
// revolutions hold different bytes, plus the difference of the lengths
// (the bytes one has and the other lacks). 0 exactly when the rotated
// revolutions are the same bytes.
// REQUIRES: a.size() <= TRACK_BLOCK_SIZE, b.size() <= TRACK_BLOCK_SIZE.
std::size_t aligned_differences(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

struct RevolutionComparison {
    // One revolution is a rotation of the other.
    bool equal = false;
    // 0 when equal, else the bytes that differ (aligned_differences, or
    // from the least rotations for a revolution longer than a block),
    // which is then never 0.
    std::size_t differing_bytes = 0;
};

// Compares two revolutions of one track or half track, as above, of any
// length. When either is longer than TRACK_BLOCK_SIZE (a G64 record can
// be), which the alignment rule does not reach, both are taken from their
// least rotation (least_rotation, a start that every rotation of one
// revolution shares): equal when they are then the same bytes, which is
// exactly when one is a rotation of the other, else the bytes that differ
// from those starts, the difference of the lengths counted. Linear in the
// lengths; allocates nothing.
RevolutionComparison compare_revolutions(std::span<const std::uint8_t> a, std::span<const std::uint8_t> b);

// The sectors of a track, by number, whose code or 256 data bytes differ
// between two decodes of it (sector s is a[s] and b[s]). The data is
// compared whatever the code, as a D64 image keeps it.
// REQUIRES: a.size() == b.size() <= MAX_SECTORS_PER_TRACK.
std::bitset<MAX_SECTORS_PER_TRACK> differing_sectors(std::span<const SectorRead> a, std::span<const SectorRead> b);

// The same for two decodes of a track by decode_track_sectors.
// REQUIRES: a.count == b.count.
std::bitset<MAX_SECTORS_PER_TRACK> differing_sectors(const TrackSectors& a, const TrackSectors& b);

} // namespace gcr
