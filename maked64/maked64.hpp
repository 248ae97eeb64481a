// maked64: turns a raw track dump into a D64 image, the 683 decoded sectors
// of tracks 1 to 35 with one error byte per sector when any failed a test.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace maked64 {

inline constexpr int D64_TRACKS = 35;
inline constexpr std::size_t D64_SECTORS = 683;
inline constexpr std::size_t D64_SECTOR_SIZE = 256;
inline constexpr std::size_t D64_DATA_SIZE = D64_SECTORS * D64_SECTOR_SIZE;
inline constexpr std::size_t D64_SIZE_WITH_ERRORS = D64_DATA_SIZE + D64_SECTORS;

// Sectors on each track, indexed by the track number itself: the outer
// zones hold more bits per revolution and so more sectors.
inline constexpr std::array<std::uint8_t, 43> sectors_per_track = {
    0,                                                                  // no track 0
    21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, 21, // tracks 1 to 17
    19, 19, 19, 19, 19, 19, 19,                                         // 18 to 24
    18, 18, 18, 18, 18, 18,                                             // 25 to 30
    17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17, 17,                     // 31 to 42
};

// The image's name made from the dump's `name`: within its final path
// component, everything from the last '.' that is not the component's first
// character is replaced by ".d64"; with no such '.', ".d64" is appended.
std::string derive_image_name(const std::string& name);

// Runs the program on its arguments (without the program's name), printing
// progress to `out` and failures to `err`. The caller ends with status -1 on
// every path.
void run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace maked64
