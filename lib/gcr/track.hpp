// A track prepared once for decoding: one revolution with everything the
// sector decoder and the census need from it.
//
// The decoders look at a revolution as the drive does, endlessly: a block
// that runs past its end goes on with its first bytes. So the revolution is
// laid twice, back to back, and every search is a forward walk over the two
// copies. Preparing a track does, once, what every sector's decoding would
// otherwise do again: lays the copies, marks every sync in them, measures
// the stretches between syncs, and indexes the header candidates behind
// the syncs by the track and sector they name.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "gcr/sync.hpp"

namespace gcr {

// The two copies of the longest revolution a track can be prepared from.
inline constexpr std::size_t TRACK_COPIES_SIZE = 2 * TRACK_BLOCK_SIZE;
// A sync needs at least two bytes, so the two copies hold at most one sync
// end per two bytes.
inline constexpr std::size_t MAX_COPIES_SYNCS = TRACK_COPIES_SIZE / 2;
// Longest stretch of a revolution without a sync mark that a readable track has.
inline constexpr int MAX_SYNC_GAP = 820;

// Everything is filled by prepare_track or prepare_revolution and read by
// decode_sector (sector.hpp) and the census (census.hpp); the fields are
// public so those can read them, not for callers to change. About 170 KB:
// a caller holds one for as long as it likes and prepares track after
// track into it.
struct PreparedTrack {
    // Where the revolution starts in the block it was measured in (0 for a
    // bare revolution), and its length; 0 when no revolution was found.
    std::size_t start = 0;
    std::size_t length = 0;
    // The revolution twice, back to back: the first 2 * length bytes.
    std::array<std::uint8_t, TRACK_COPIES_SIZE> copies;
    // The sync index over the 2 * length bytes: bit i set when a seek_sync
    // walk from the copies' start stops at byte i.
    std::array<std::uint64_t, TRACK_COPIES_SIZE / 64> sync_ends;
    // At least two 0xFF bytes in the revolution: fewer can hold no sync.
    bool two_sync_bytes = false;
    // The first distance over MAX_SYNC_GAP in the walk over the two copies
    // from their start (to the first sync end, from end to end, from the
    // last end to the copies' end), or 0 when there is none.
    int long_stretch = 0;
    // The header candidates: the positions after the syncs that the header
    // search visits, at which at least 11 bytes of the copies remain, data
    // blocks left out, each with the sector and track codes of the group
    // behind it as its key (a run of equal keys kept once)...
    std::array<std::uint32_t, MAX_COPIES_SYNCS> candidate_key;
    std::array<std::uint16_t, MAX_COPIES_SYNCS> candidate_at;
    // ... and indexed by key, the first candidate of each: an open-addressed
    // table of `slot_mask` + 1 entries; an empty slot holds NO_CANDIDATE_KEY.
    static constexpr std::uint32_t NO_CANDIDATE_KEY = 0xFFFFFFFF;
    std::size_t slot_mask = 0;
    std::array<std::uint32_t, 2 * MAX_COPIES_SYNCS> slot_key;
    std::array<std::uint16_t, 2 * MAX_COPIES_SYNCS> slot_at;
};

// Measures one revolution of `block` (measure_track_cycle) and prepares
// it; without a revolution the track is prepared empty (length 0), as the
// drive sees an unformatted track.
void prepare_track(BlockView block, PreparedTrack& track);

// Prepares `revolution` as it is, a revolution already (a G64 record).
// REQUIRES: revolution.size() <= TRACK_BLOCK_SIZE.
void prepare_revolution(std::span<const std::uint8_t> revolution, PreparedTrack& track);

} // namespace gcr
