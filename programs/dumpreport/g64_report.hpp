// The report of a G64 image, as the dump report is put out: a table with a
// line per full track and per half track and a summary, or the same facts
// as one JSON document, with the disk map when one is asked for.
#pragma once

#include <cstdio>
#include <string>

#include <nlohmann/json.hpp>

#include "dumpreport/dumpreport.hpp"
#include "dumpreport/g64_analysis.hpp"
#include "gcr/g64_reader.hpp"

namespace dumpreport {

// Prints the table and the summary of `report` for the image `name` (its
// controls and malformed UTF-8 shown as \xHH, as the dump report shows them).
void write_g64_table(const G64Report& report, const std::string& name, std::FILE* out);

// The same facts as one JSON document.
nlohmann::ordered_json g64_report_json(const G64Report& report, const std::string& name);

// Analyses `image` (its header and tables whole), prints its report in
// `format` on `out` and draws its map into `map` when not null, as
// write_report does for a dump: the same checks of the output and the same
// statuses, STATUS_GOOD meaning every sector of tracks 1 to 35 good.
int write_g64_report(const gcr::G64Image& image, const std::string& name, const ReportFormat& format, std::FILE* map,
                     const std::string& map_name, std::FILE* out, std::FILE* err);

} // namespace dumpreport
