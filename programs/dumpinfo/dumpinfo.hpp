// dumpinfo: shows a raw track dump's health before it is converted, as a
// table, as JSON or as a disk map picture. It writes nothing but the map it
// is asked for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace dumpinfo {

// Runs the program on its arguments (without the program's name): the
// report, or its JSON with --json, on `out` (flushed and checked, not
// closed), failures on `err`. Gives the exit status (dumpreport::STATUS_*).
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace dumpinfo
