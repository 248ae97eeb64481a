// The command line of gcrdump, parsed with CLI11:
//
//   gcrdump g64  [-o IMAGE] [-f] [-j N] [--max-track-size N] [--json] [-q] DUMP...
//   gcrdump d64  [-o IMAGE] [-f] [-j N] [--tracks 35|40|auto] [--json] [-q] DUMP...
//   gcrdump info [--json] [--svg FILE] DUMP...
//   gcrdump merge [-o IMAGE] [-f] [--format d64|g64] [--tracks 35|40|auto] [--force-mix] [--json] DUMP DUMP...
//   gcrdump compare [--json] DUMP DUMP
//   gcrdump verify [--json] FILE...
//   gcrdump hash [--json] FILE...
//   gcrdump --help | --version;  gcrdump COMMAND --help
//
// d64 and info take G64 images as well as dumps for DUMP; verify and hash
// take any file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace gcrdump {

enum class Command { g64, d64, info, merge, compare, verify, hash };

// How many tracks a D64 keeps: 35, 40, or as the disk uses them.
enum class TrackChoice { standard, extended, in_use };

// The image a merge writes.
enum class ImageKind { d64, g64 };

// The name that stands for standard input (as DUMP) or output (as IMAGE).
inline constexpr const char* STANDARD_STREAM = "-";

// The bounds of --max-track-size: one revolution of the fastest zone at
// least, and the longest revolution a block can hold at most.
inline constexpr std::size_t MIN_MAX_TRACK_SIZE = 7692;
inline constexpr std::size_t MAX_MAX_TRACK_SIZE = 8184;
// The most conversions run at once.
inline constexpr unsigned MAX_JOBS = 256;

struct Options {
    Command command = Command::info;
    std::optional<std::string> output;           // -o
    bool force = false;                          // -f
    unsigned jobs = 1;                           // -j, default the processors
    std::optional<std::size_t> max_track_size;   // --max-track-size
    TrackChoice tracks = TrackChoice::in_use;    // --tracks
    bool json = false;
    bool quiet = false;
    std::optional<std::string> svg;              // info --svg
    ImageKind format = ImageKind::d64;           // merge --format
    bool force_mix = false;                      // merge --force-mix
    std::vector<std::string> dumps;              // the DUMP (or FILE) operands
};

// What the command line asks for: options to run, or an end already
// reached (help or version printed on `out`, status 0; a usage error
// printed on `err`, status 2).
struct Parsed {
    std::optional<Options> options;
    int status = 0;
};

Parsed parse_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err);

} // namespace gcrdump
