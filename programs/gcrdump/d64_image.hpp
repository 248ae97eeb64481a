// The D64 image of a decoded disk: 35 tracks, or 40 when asked for or when
// the disk uses tracks 36 to 40, each sector's 256 bytes as the D64
// converter decodes them, and one error byte per sector when any sector's
// code is not 1.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "cli.hpp"
#include "disk.hpp"
#include "dump/disk_id.hpp"
#include "gcr/sector.hpp"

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

// The tracks a D64 keeps: 35, 40, or for `in_use` 40 when the disk uses
// tracks 36 to 40 (`extended`: one of them holds a sound header of its own).
int d64_tracks(TrackChoice choice, bool extended);

// REQUIRES: `disk` decoded with its sectors.
D64Image make_d64_image(const DecodedDisk& disk, TrackChoice tracks);

// The decoded tracks such an image keeps, track 1 first: 35, 40, or as
// the disk uses them.
// REQUIRES: `disk` decoded with its sectors.
std::span<const gcr::TrackSectors> d64_kept_tracks(const DecodedDisk& disk, TrackChoice tracks);

// The D64 image of decoded tracks 1 to tracks.size() (track 1 first), as
// gcr::d64_image_of lays them out; its `id` is left as it is.
// REQUIRES: tracks.size() is 35 or 40.
D64Image lay_d64_image(std::span<const gcr::TrackSectors> tracks);

// What the image holds, as a summary line tells it: "40 tracks, 768
// sectors, 766 good".
std::string d64_summary(const D64Image& image);

} // namespace gcrdump
