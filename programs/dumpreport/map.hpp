// The disk map: the disk seen from above as an SVG picture, one ring per
// track with track 1 outside, each ring cut into the track's sectors and
// each sector coloured by its code, so a disk's health shows at a glance.
#pragma once

#include <cstdio>
#include <string>

#include "dumpreport/analysis.hpp"
#include "support/image_output.hpp"

namespace dumpreport {

// Geometry of the picture, in SVG user units (one pixel when rendered at
// its own size). Sector 0 of every track begins at twelve o'clock and the
// sectors follow clockwise, each taking an equal share of its ring.
inline constexpr int MAP_WIDTH = 1000;
inline constexpr int MAP_HEIGHT = 820;
inline constexpr double MAP_CENTER_X = 410.0;
inline constexpr double MAP_CENTER_Y = 430.0;
inline constexpr double MAP_OUTER_RADIUS = 370.0;
inline constexpr double MAP_HUB_RADIUS = 90.0;

// How the map is named in messages.
inline constexpr support::ImageNames MAP_NAMES = {"SVG"};

// Rings drawn: 35, or 42 when a track beyond 35 is formatted.
int map_rings(const DiskReport& report);

// The words of the map that name where the disk came from: the legend of a
// track that is not there and of one not decoded, and what the title adds
// when the ID is not track 18's.
struct MapWords {
    const char* not_there;
    const char* not_decoded;
    const char* id_elsewhere;
};
inline constexpr MapWords DUMP_MAP_WORDS = {"not in the dump", "not decoded (41, 42)", " (not from track 18's block)"};
inline constexpr MapWords G64_MAP_WORDS = {"not in the image", "not decoded (41, 42, too long)",
                                           " (not from track 18)"};

// Writes the map of `report` for the input `name` to `out`, titled with
// its name, the disk ID and the disk name, with a legend of colours.
void write_map(const DiskReport& report, const std::string& name, std::FILE* out,
               const MapWords& words = DUMP_MAP_WORDS);

} // namespace dumpreport
