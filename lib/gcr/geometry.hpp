// The 1541's disk: its tracks, speed zones and sectors.
//
// The drive steps its head over 42 full tracks (84 half-track positions),
// of which a disk formatted by the DOS uses tracks 1 to 35, and extended
// formats tracks 36 to 40. The outer tracks pass the head faster, so the
// drive writes them at a higher bit rate: four speed zones, each with its
// own capacity of bytes per revolution and number of sectors per track.
// The directory lives on track 18; its first sector holds the disk name.
#pragma once

#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>

namespace gcr {

inline constexpr int FIRST_TRACK = 1;
// The last full track the head reaches.
inline constexpr int LAST_TRACK = 42;
// Tracks a disk formatted by the DOS uses, and those an extended format uses.
inline constexpr int STANDARD_TRACKS = 35;
inline constexpr int EXTENDED_TRACKS = 40;
// The highest track whose sector layout is known, and so can be decoded.
inline constexpr int HIGHEST_DECODED_TRACK = 40;
// The directory track, whose sector 0 header carries the disk ID and whose
// sector 0 data holds the disk name.
inline constexpr int DIRECTORY_TRACK = 18;

inline constexpr int SPEED_ZONES = 4;

// Speed zone of each track, entry 0 for track 1.
inline constexpr std::array<std::int32_t, LAST_TRACK> speed_zone_of_track = {
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, // tracks 1 to 17
    2, 2, 2, 2, 2, 2, 2,                               // 18 to 24
    1, 1, 1, 1, 1, 1,                                  // 25 to 30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                // 31 to 42
};

// Bytes that one revolution of a track of each speed zone holds.
inline constexpr std::array<std::int32_t, SPEED_ZONES> zone_capacity = {6250, 6666, 7142, 7692};

// Sectors on each track, indexed by the track number itself (no track 0).
inline constexpr std::array<std::uint8_t, LAST_TRACK + 1> sectors_per_track = {
    0,                                                                  // no track 0
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, // tracks 1 to 17
    19, 19, 19, 19, 19, 19, 19,                                         // 18 to 24
    18, 18, 18, 18, 18, 18,                                             // 25 to 30
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,                     // 31 to 42
};
// Most sectors any track holds (the outer zone).
inline constexpr int MAX_SECTORS_PER_TRACK = 21;

// The standard speed zone of `track`.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK.
constexpr int standard_zone(int track)
{
    assert(track >= FIRST_TRACK && track <= LAST_TRACK);
    return speed_zone_of_track[static_cast<std::size_t>(track - 1)];
}

// Bytes one revolution of `track` holds at its standard zone.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK.
constexpr int track_capacity(int track)
{
    return zone_capacity[static_cast<std::size_t>(standard_zone(track))];
}

// Sectors of `track`.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK.
constexpr int sectors_of_track(int track)
{
    assert(track >= FIRST_TRACK && track <= LAST_TRACK);
    return sectors_per_track[static_cast<std::size_t>(track)];
}

// Sectors on the tracks before `track`: the index, in track order, of the
// track's sector 0 among all sectors of the disk.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK + 1.
constexpr int sectors_before_track(int track)
{
    assert(track >= FIRST_TRACK && track <= LAST_TRACK + 1);
    int n = 0;
    for (int t = FIRST_TRACK; t < track; ++t)
        n += sectors_per_track[static_cast<std::size_t>(t)];
    return n;
}

// Sectors on tracks 1 to `tracks`.
// REQUIRES: 0 <= tracks <= LAST_TRACK.
constexpr int sectors_on_tracks(int tracks)
{
    return sectors_before_track(tracks + 1);
}

static_assert(sectors_on_tracks(STANDARD_TRACKS) == 683);
static_assert(sectors_on_tracks(EXTENDED_TRACKS) == 768);
static_assert(sectors_on_tracks(LAST_TRACK) == 802);

// The disk name: 16 bytes at this offset of the data of the directory
// track's sector 0, padded with shifted spaces.
inline constexpr std::size_t DISK_NAME_OFFSET = 0x90;
inline constexpr std::size_t DISK_NAME_LENGTH = 16;
inline constexpr std::uint8_t DISK_NAME_PADDING = 0xA0;

} // namespace gcr
