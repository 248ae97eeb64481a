// A deliberately plain, step-by-step version of the sync scan and of the
// cycle search, measurement and alignment, used as the reference that the
// fast library code is compared with in tests and fuzzing. It walks the
// block sync by sync exactly as the drive's data is described, with no
// shortcuts, so its cost grows with the square of the syncs and more.
#pragma once

#include <array>
#include <cstdint>

#include "gcr/sync.hpp"

namespace literal {

// Same contract as ::seek_sync, scanning one byte at a time.
int seek_sync(const std::uint8_t*& cursor, const std::uint8_t* end);

// Same contract as ::measure_track_cycle: tries every start and, for each,
// every candidate end in order, walking both sides sync by sync.
int measure_track_cycle(const std::uint8_t*& cursor, const std::uint8_t*& cycle_end);

// Same contracts as ::locate_longest_gap and ::locate_sector0_header.
const std::uint8_t* locate_longest_gap(const std::uint8_t* buffer, unsigned length);
const std::uint8_t* locate_sector0_header(const std::uint8_t* buffer, unsigned length);

// Same contract as ::extract_track_cycle, with a two-copy scratch of its own,
// so results of the two can be compared side by side.
unsigned extract_track_cycle(std::uint8_t* dest, const std::uint8_t* block);

} // namespace literal
