// gcrdump: one tool with subcommands that turns raw 1541 track dumps into
// G64 and D64 images keeping everything the dump holds (half tracks,
// tracks 36 to 40, long revolutions), writes them safely, and reports on
// dumps; with real exit statuses.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace gcrdump {

// Runs the program on its arguments (without the program's name), with
// its lines on `out` and `err`; gives the exit status: 0 every image
// written and clean, 1 every image written but some not clean, 2 a usage
// error or an image that could not be written.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace gcrdump
