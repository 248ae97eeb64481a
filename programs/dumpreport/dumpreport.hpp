// The dump report as a whole: the analysis of one dump put out as a table
// or as JSON, with the disk map when one is asked for, and the status that
// tells a script what it found. Shared by the programs that report on dumps.
#pragma once

#include <array>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "dump/dump.hpp"
#include "gcr/geometry.hpp"

namespace dumpreport {

// Every sector of tracks 1 to 35 good and the D64 converter converts; some
// not good, some of those tracks missing or the D64 converter stops; the
// dump, the map or the report could not be used or written.
inline constexpr int STATUS_GOOD = 0;
inline constexpr int STATUS_DAMAGED = 1;
inline constexpr int STATUS_FAILED = 2;

// The one message for a report that did not reach its output whole.
inline constexpr const char* REPORT_LOST = "Cannot write the report.\n";

struct ReportFormat {
    bool json = false;
    // Spaces per level of the JSON document; -1 for one compact line.
    int json_indent = 2;
};

// The blocks another reader of the dump takes for the full tracks, so the
// report can name them where they are not the walk's.
struct ReaderBlocks {
    const char* reader = "";
    // By track number (entry 0 unused): the block taken, or none.
    std::array<std::optional<int>, gcr::LAST_TRACK + 1> block{};
};

// Analyses `dump` (its header checked), prints the report of the dump
// named `dump_name` in `format` on `out`, and writes the map to `map` (when
// not null; closed here, a failure to reach the disk reported on `err` as
// "Cannot write SVG image <map_name>.\n"). `file_size` is the dump file's
// size when it is a regular file, which alone can count the blocks past
// the track table. With `other_reader`, the tracks for which it takes
// another block than the walk are listed under the table ("Blocks <reader>
// takes where the walk takes others: ...") and in the JSON as
// "other_reader": {reader, tracks: [{track, walk_block, block}]} (a block
// null when there is none). The report is flushed and checked: when `out`
// shows an error, REPORT_LOST is printed on `err` and the status is
// STATUS_FAILED; the map is written whole all the same. Gives the status.
int write_report(rawdump::DumpView dump, std::optional<std::uintmax_t> file_size, const std::string& dump_name,
                 const ReportFormat& format, std::FILE* map, const std::string& map_name, std::FILE* out,
                 std::FILE* err, const ReaderBlocks* other_reader = nullptr);

// Closes `out`, where a report was printed, at the program's end, and gives
// `status`; STATUS_FAILED after REPORT_LOST on `err` when the close fails
// and `status` does not already say the run failed.
int close_report(int status, std::FILE* out, std::FILE* err);

} // namespace dumpreport
