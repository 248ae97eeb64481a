// maked64: turns a raw track dump into a D64 image, the 683 decoded sectors
// of tracks 1 to 35 with one error byte per sector when any failed a test.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "support/outcome.hpp"

namespace maked64 {

// The image's name made from the dump's `name`: within its final path
// component, everything from the last '.' that is not the component's first
// character is replaced by ".d64"; with no such '.', ".d64" is appended.
std::string derive_image_name(const std::string& name);

// Runs the program on its arguments (without the program's name), printing
// the banner and progress to `out` and failures to `err`, and tells how the
// run ended.
support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace maked64
