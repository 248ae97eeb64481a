// makeg64: turns a raw track dump into a G64 image, one aligned revolution
// per full track 1 to 42, with each track's speed zone.
#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/outcome.hpp"

namespace makeg64 {

// The image's name made from `name`: within its final path component, the
// text from the first '.' that is not the component's first character is
// replaced by `extension`; with no such '.', `extension` is appended.
std::string replace_extension(const std::string& name, std::string_view extension);

// The image's name for the dump `dump_name` and the second argument
// `given`, if any: replace_extension(given, ".G64"); without `given`, the
// same of the dump's name; when `given` ends in '/' (a folder), the folder
// followed by the same of the dump's final path component, so
// "dir/my.disk.raw" and "out/" give "out/my.G64".
// REQUIRES: `given`, when there, is not empty.
std::string derive_image_name(const std::string& dump_name, const std::optional<std::string>& given);

// Runs the program on its arguments (without the program's name), printing
// the banner and progress to `out` and failures to `err`, and tells how the
// run ended.
support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace makeg64
