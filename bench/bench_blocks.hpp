// Track blocks and whole dumps for the benchmarks: regular tracks of each
// speed zone, and blocks built to be as hard as possible for the cycle
// search and the sector decoder.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/sector.hpp"
#include "gcr/sync-internal.hpp"
#include "gcr/sync.hpp"

namespace bench {

using fixture::Bytes;
using fixture::block_from_revolution;
using fixture::write_file;

inline constexpr DiskId BENCH_ID = {0x41, 0x42};

// Tracks with 21, 19, 18 and 17 sectors: one of each speed zone.
inline constexpr int ZONE_TRACKS[] = {1, 18, 25, 31};

// One revolution of a regular track of the bench disk: every sector in turn,
// the longer gap after the last one.
Bytes regular_revolution(int track);

// The kinds of crafted block.
enum class Crafted {
    dense_agreeing,      // 0x57 0xFF throughout, the window after the last sync changed: no cycle
    dense_last_byte,     // 0x57 0xFF throughout, the very last byte the search reads changed: no cycle
    dense_triple,        // 0x57 0xFF 0x52 throughout, the window after the last sync changed: no cycle
    dense_cycle,         // 0x57 0xFF throughout: a cycle of 6018 bytes packed with syncs
    all_sync_bytes,      // 0xFF throughout
    no_syncs,            // 0x55 throughout
};
TrackBlock crafted_block(Crafted kind);
const char* crafted_name(Crafted kind);

// An 84-block dump of every half track from track 1 on, each full track a
// regular revolution read from a start that varies by track, each half
// track noise without syncs.
Bytes regular_dump();
// An 84-block dump whose every block is `kind`, but for track 18's block,
// which stays regular so that the disk ID can be read.
Bytes crafted_dump(Crafted kind);

} // namespace bench
