// The D64 image format: the data of every sector of the disk, 256 bytes a
// sector, track 1 sector 0 first, the sectors of a track in increasing
// number, the tracks in increasing number; when any sector was not read
// without fault, one error byte per sector follows in the same order, its
// value the sector's error code. No header and no other field: the image's
// size tells how many tracks it holds and whether error bytes follow.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "gcr/geometry.hpp"

namespace gcr {

inline constexpr std::size_t D64_SECTOR_SIZE = 256;
// The error byte of a sector read without fault.
inline constexpr std::uint8_t D64_NO_ERROR = 1;

// Sectors in an image of `tracks` tracks (683 for 35, 768 for 40, 802 for 42).
// REQUIRES: 0 <= tracks <= LAST_TRACK.
constexpr std::size_t d64_sectors(int tracks)
{
    return static_cast<std::size_t>(sectors_on_tracks(tracks));
}

// Bytes of an image of `tracks` tracks, with or without its error bytes.
// REQUIRES: 0 <= tracks <= LAST_TRACK.
constexpr std::size_t d64_image_size(int tracks, bool error_bytes)
{
    return d64_sectors(tracks) * (D64_SECTOR_SIZE + (error_bytes ? 1 : 0));
}

static_assert(d64_image_size(STANDARD_TRACKS, false) == 174848 && d64_image_size(STANDARD_TRACKS, true) == 175531);
static_assert(d64_image_size(EXTENDED_TRACKS, false) == 196608 && d64_image_size(EXTENDED_TRACKS, true) == 197376);
static_assert(d64_image_size(LAST_TRACK, false) == 205312 && d64_image_size(LAST_TRACK, true) == 206114);

// Byte offset of sector `sector` of track `track` in the image.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK, 0 <= sector < sectors_of_track(track).
constexpr std::size_t d64_sector_offset(int track, int sector)
{
    return (static_cast<std::size_t>(sectors_before_track(track)) + static_cast<std::size_t>(sector)) * D64_SECTOR_SIZE;
}

// The tracks an image of a disk keeps: 40 when any of tracks 36 to 40 is
// formatted as part of the disk (holds_own_header), else 35.
constexpr int d64_tracks_in_use(bool extended_track_formatted)
{
    return extended_track_formatted ? EXTENDED_TRACKS : STANDARD_TRACKS;
}

// The error bytes are written when, and only when, some sector's code is
// not D64_NO_ERROR.
constexpr bool d64_needs_error_bytes(std::span<const std::uint8_t> codes)
{
    for (const std::uint8_t c : codes)
        if (c != D64_NO_ERROR)
            return true;
    return false;
}

} // namespace gcr
