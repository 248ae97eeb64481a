// gcrdump: one tool with subcommands that turns raw 1541 track dumps into
// G64 and D64 images keeping everything the dump holds (half tracks,
// tracks 36 to 40, long revolutions), and G64 images into D64 images,
// writes them safely, reports on dumps and G64 images, checks G64 and D64
// images from any writer and lists what catalogues list of them; with
// real exit statuses.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gcrdump {

// Runs the program on its arguments (without the program's name), with
// its lines on `out` and `err`; gives the exit status: 0 every image
// written and clean, 1 every image written but some not clean, 2 a usage
// error or an image that could not be written (verify: 0 no finding, 1
// findings, 2 a file not read or no image; hash: 0, or 2 a file not read).
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace gcrdump
