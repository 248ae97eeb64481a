// A census of a track: its sync marks, the longest stretch between them and
// the header blocks behind them, as facts a report shows about a track.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "gcr/sector.hpp"
#include "gcr/sync.hpp"
#include "gcr/track.hpp"

namespace gcr {

// A revolution or block holds at most one sync per two bytes.
inline constexpr std::size_t MAX_CENSUS_SYNCS = TRACK_BLOCK_SIZE / 2;

// A header block as decoded behind a sync (marker 0x08).
struct HeaderSeen {
    std::uint8_t track = 0;
    std::uint8_t sector = 0;
    DiskId id{};
    bool sound = false; // checksum right
};

struct Census {
    int syncs = 0;
    // Longest distance from the position after one sync to the position
    // after the next, the measure the drive's sync timeout uses.
    int longest_stretch = 0;
    int headers = 0;
    std::array<HeaderSeen, MAX_CENSUS_SYNCS> header{};
};

// Counts the syncs of the prepared revolution around its wrap, as on the
// disk (each sync once, a sync whose run crosses the wrap whole), with the
// longest stretch across the wrap, and collects the header blocks behind
// them. An empty revolution gives nothing. Linear in its length.
void census_revolution(const PreparedTrack& revolution, Census& census);

// The same for a block read once from first to last, without wrap: for a
// block in which no revolution was found. Linear in its length.
void census_stream(BlockView block, Census& census);

// True when the prepared revolution of `track` holds a header block with a
// sound checksum that names `track` itself: the track is formatted as part
// of the disk, not a copy of a neighbour's data or noise. A D64 keeps
// tracks 36 to 40 when any of them is (d64_tracks_in_use). `census` is
// work space.
bool holds_own_header(const PreparedTrack& revolution, int track, Census& census);

} // namespace gcr
