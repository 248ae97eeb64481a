// makeg64: turns a raw track dump into a G64 image, one aligned revolution
// per full track 1 to 42, with each track's speed zone.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace makeg64 {

inline constexpr int G64_TRACKS = 42;
inline constexpr std::size_t G64_TRACK_SLOTS = 84;
inline constexpr std::size_t G64_MAX_TRACK_SIZE = 7928;
inline constexpr std::size_t G64_HEADER_SIZE = 12;
inline constexpr std::size_t G64_TABLE_SIZE = G64_TRACK_SLOTS * 4;
inline constexpr std::size_t G64_FIRST_TRACK_OFFSET = G64_HEADER_SIZE + 2 * G64_TABLE_SIZE;
inline constexpr std::size_t G64_TRACK_RECORD_SIZE = 2 + G64_MAX_TRACK_SIZE;
inline constexpr std::size_t G64_IMAGE_SIZE = G64_FIRST_TRACK_OFFSET + G64_TRACKS * G64_TRACK_RECORD_SIZE;

// Speed zone of each track, entry 0 for track 1: the drive writes the outer
// tracks, which pass the head faster, at a higher bit rate.
inline constexpr std::array<std::int32_t, G64_TRACKS> speed_zone_of_track = {
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3,  // tracks 1 to 17
    2, 2, 2, 2, 2, 2, 2,                                // 18 to 24
    1, 1, 1, 1, 1, 1,                                   // 25 to 30
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // 31 to 42
};

// Bytes that one revolution of a track of each speed zone holds.
inline constexpr std::array<std::int32_t, 4> zone_capacity = {6250, 6666, 7142, 7692};

// The image's name made from `name`: within its final path component, the
// text from the first '.' that is not the component's first character is
// replaced by `extension`; with no such '.', `extension` is appended.
std::string replace_extension(const std::string& name, std::string_view extension);

// Writes `values` to `stream` as one item of 4 * size bytes, each value least
// significant byte first. Gives 0 when the item was written, else -1.
int write_le32_array(std::FILE* stream, std::span<const std::uint32_t> values);

// Runs the program on its arguments (without the program's name), printing
// progress to `out` and failures to `err`. Returns where the program would
// end; the caller ends with status -1 on every path.
void run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace makeg64
