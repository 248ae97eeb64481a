// The D64 image of a decoded disk: 35 tracks, or 40 when asked for or when
// the disk uses tracks 36 to 40, each sector's 256 bytes as the D64
// converter decodes them, and one error byte per sector when any sector's
// code is not 1.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "cli.hpp"
#include "disk.hpp"
#include "dump/disk_id.hpp"

namespace gcrdump {

struct D64Image {
    std::vector<std::uint8_t> bytes;
    int tracks = 0;
    gcr::FoundId id;
    int sectors = 0;
    int good = 0;
    std::vector<std::uint8_t> codes; // every sector's code, in image order
    bool clean() const { return good == sectors; }
};

// REQUIRES: `disk` decoded with its sectors.
D64Image make_d64_image(const DecodedDisk& disk, TrackChoice tracks);

// The decoded tracks such an image keeps, track 1 first: 35, 40, or as
// the disk uses them.
// REQUIRES: `disk` decoded with its sectors.
std::span<const gcr::TrackSectors> d64_kept_tracks(const DecodedDisk& disk, TrackChoice tracks);

} // namespace gcrdump
