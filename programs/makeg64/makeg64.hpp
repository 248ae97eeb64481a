// makeg64: turns a raw track dump into a G64 image, one aligned revolution
// per full track 1 to 42, with each track's speed zone.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "support/outcome.hpp"

namespace makeg64 {

// The image's name made from `name`: within its final path component, the
// text from the first '.' that is not the component's first character is
// replaced by `extension`; with no such '.', `extension` is appended.
std::string replace_extension(const std::string& name, std::string_view extension);

// Runs the program on its arguments (without the program's name), printing
// the banner and progress to `out` and failures to `err`, and tells how the
// run ended.
support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace makeg64
