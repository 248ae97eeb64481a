// A deliberately plain, step-by-step version of the sync scan, of the
// cycle search, measurement and alignment, and of sector decoding, used as
// the reference that the
// fast library code is compared with in tests and fuzzing. It walks the
// block sync by sync exactly as the drive's data is described, with no
// shortcuts, so its cost grows with the square of the syncs and more.
#pragma once

#include <array>
#include <cstdint>

#include <cstdio>

#include "gcr/sector.hpp"
#include "gcr/sync-internal.hpp"
#include "gcr/sync.hpp"

using namespace gcr;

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

// Same contract as ::decode_sector: copies the cycle twice, walks its syncs
// one seek at a time and decodes every candidate header in full.
SectorErrorCode decode_sector(const std::uint8_t* cycle_start, const std::uint8_t* cycle_end,
                              std::uint8_t* sector_buffer, int track, int sector, const DiskId& disk_id,
                              std::FILE* messages);

} // namespace literal
