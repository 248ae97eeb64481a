// A dump for gcrdump: read once into memory from its file or from standard
// input, and its header checked.
#pragma once

#include <string>

#include "support/dump_input.hpp"

namespace gcrdump {

// Reads the dump named `name` ("-": standard input) into `dump` and checks
// its header. Gives true, or false with the reason in `error` ("cannot
// open: No such file or directory", "not a raw track dump: ...").
bool load_checked_dump(const std::string& name, support::LoadedDump& dump, std::string& error);

// How messages name a dump or an image: its name, or "standard input" /
// "standard output" for "-".
std::string shown_dump_name(const std::string& name);
std::string shown_image_name(const std::string& name);

} // namespace gcrdump
