// Reading a D64 image from any writer: which layout its size gives, its
// sectors and error bytes, each read only where the file holds it.
//
// A D64 has no header: its size is its layout. Readers know six sizes: 35,
// 40 or 42 tracks, each without or with one error byte per sector. A file
// of any other size is read as the longest of those track counts whose
// sectors it holds whole (35 when it holds fewer), without error bytes,
// and only its whole sectors are there. Nothing here prints or keeps state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "gcr/d64_format.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"

namespace gcr {

// The sizes readers know: 35, 40 and 42 tracks, each without and with error bytes.
inline constexpr std::array<std::size_t, 6> D64_KNOWN_SIZES = {
    d64_image_size(STANDARD_TRACKS, false), d64_image_size(STANDARD_TRACKS, true),
    d64_image_size(EXTENDED_TRACKS, false), d64_image_size(EXTENDED_TRACKS, true),
    d64_image_size(LAST_TRACK, false),      d64_image_size(LAST_TRACK, true),
};

// The error bytes the drive's controller reports: 1 (no error) to 11, and 15.
inline constexpr std::uint8_t D64_LAST_CONTROLLER_CODE = 0x0B;
inline constexpr std::uint8_t D64_DRIVE_NOT_READY = 0x0F;
// 0 is written for "no error" by some writers; readers take it so.
inline constexpr std::uint8_t D64_ZERO_FOR_NO_ERROR = 0x00;

struct D64Layout {
    int tracks = STANDARD_TRACKS;
    bool known_size = false;
    bool error_bytes = false;
    // Whole sectors in the file, at most d64_sectors(tracks).
    std::size_t sectors = 0;
};

// The layout a file of `size` bytes gives.
D64Layout d64_layout(std::size_t size);

// A D64 image in memory: the file's bytes (the caller's) and its layout.
struct D64View {
    std::span<const std::uint8_t> bytes;
    D64Layout layout;
};

D64View view_d64(std::span<const std::uint8_t> bytes);

// A track and a sector, as links and directory entries name them.
struct SectorRef {
    int track = 0;
    int sector = 0;
    friend bool operator==(const SectorRef&, const SectorRef&) = default;
};

// How reports name a sector: "track 18 sector 1".
std::string d64_sector_name(SectorRef at);

// True when the layout's tracks have this track and sector (whether or not
// a cut-short file holds it).
bool d64_in_range(const D64View& image, SectorRef at);

// The sector's index in D64 order. REQUIRES: d64_in_range(image, at).
std::size_t d64_index(SectorRef at);

// The sector's 256 bytes, or nothing when it is out of range or past the
// end of a cut-short file.
std::optional<std::span<const std::uint8_t, D64_SECTOR_SIZE>> d64_sector(const D64View& image, SectorRef at);

// The error byte of the sector in D64 order at `index`, when the image has
// error bytes. REQUIRES: index < d64_sectors(image.layout.tracks).
std::optional<std::uint8_t> d64_error_byte(const D64View& image, std::size_t index);

// True for the codes the drive's controller reports (1 to 11, and 15).
constexpr bool d64_controller_code(std::uint8_t code)
{
    return (code >= D64_NO_ERROR && code <= D64_LAST_CONTROLLER_CODE) || code == D64_DRIVE_NOT_READY;
}

// False when the sector's error byte is a controller code other than 1: the
// drive could not read it, so the data in its place is no sector's. Any
// other byte (1, 0 for no error, a value no drive reports) reads.
// REQUIRES: d64_in_range(image, at).
bool d64_readable(const D64View& image, SectorRef at);

// The D64 image of decoded tracks 1 to tracks.size() (a decoded disk's
// TrackSectors, track 1 first): each sector's 256 bytes in D64 order, then
// one error byte per sector, its code, when any code is not 1.
std::vector<std::uint8_t> d64_image_of(std::span<const TrackSectors> tracks);

} // namespace gcr
