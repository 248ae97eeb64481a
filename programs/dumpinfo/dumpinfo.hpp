// dumpinfo: shows a raw track dump's health before it is converted, as a
// table, as JSON or as a disk map picture. It writes nothing but the map it
// is asked for.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

namespace dumpinfo {

// Exit statuses: every sector of tracks 1 to 35 good; some not good or some
// of those tracks missing; the dump or the map could not be used, or the
// arguments were wrong.
inline constexpr int STATUS_GOOD = 0;
inline constexpr int STATUS_DAMAGED = 1;
inline constexpr int STATUS_FAILED = 2;

// Runs the program on its arguments (without the program's name): the
// report, or its JSON with --json, on `out`, failures on `err`. Gives the
// exit status.
int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace dumpinfo
