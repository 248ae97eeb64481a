// The analysis of a dump put before a person: a table with a line per
// track and block and a summary, or the same facts as one JSON document.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "dumpreport/analysis.hpp"

namespace dumpreport {

// Prints the table and the summary of `report` for the dump `dump_name`;
// the name's control characters and malformed UTF-8 are shown as \xHH of
// their bytes, so no name can drive the terminal.
void write_table(const DiskReport& report, const std::string& dump_name, std::FILE* out);

// The same facts as one JSON document.
nlohmann::ordered_json report_json(const DiskReport& report, const std::string& dump_name);

// The disk ID as it is shown everywhere: two lower-case hex bytes, "41 42".
std::string id_text(const DiskId& id);

} // namespace dumpreport
