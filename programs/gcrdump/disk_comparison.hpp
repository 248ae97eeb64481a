// Two reads of one disk compared slot by slot, by the library's compare
// rules (gcr/compare.hpp): for every full and half track where either
// read has a revolution, whether one revolution is a rotation of the
// other, else how many bytes differ once both are rotated by the
// alignment rule; and for tracks 1 to 40 the sectors whose code or data
// differ.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "disk.hpp"
#include "gcr/compare.hpp"

namespace gcrdump {

struct SlotComparison {
    std::size_t slot = 0;
    // The revolutions' lengths; nothing for a read without one there.
    std::optional<std::size_t> length_a, length_b;
    gcr::RevolutionComparison revolutions;
    // For full tracks 1 to 40, the sectors (by number) whose code or 256
    // data bytes differ; nothing for the slots whose sectors are not
    // decoded (half tracks, tracks 41 and 42).
    std::optional<std::vector<int>> sectors_differ;

    bool differs() const { return !revolutions.equal || (sectors_differ && !sectors_differ->empty()); }
};

struct DiskComparison {
    // The slots where either read has a revolution, in slot order.
    std::vector<SlotComparison> slots;
    int tracks = 0, half_tracks = 0;              // compared
    int tracks_differ = 0, half_tracks_differ = 0; // of those
    int sectors_differ = 0;

    // Every revolution equal up to rotation, every sector alike.
    bool identical() const { return tracks_differ == 0 && half_tracks_differ == 0; }
};

// Compares read `a` with read `b`.
// REQUIRES: both decoded with their revolutions and sectors.
DiskComparison compare_disks(const DecodedDisk& a, const DecodedDisk& b);

} // namespace gcrdump
