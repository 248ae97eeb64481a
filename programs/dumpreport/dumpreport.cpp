// The dump report as a whole: analysis, table or JSON, map, status.
#include "dumpreport/dumpreport.hpp"

#include <memory>

#include "dumpreport/analysis.hpp"
#include "dumpreport/map.hpp"
#include "dumpreport/report.hpp"
#include "support/image_output.hpp"

namespace dumpreport {

int write_report(rawdump::DumpView dump, std::optional<std::uintmax_t> file_size, const std::string& dump_name,
                 const ReportFormat& format, std::FILE* map, const std::string& map_name, std::FILE* out,
                 std::FILE* err)
{
    const auto work = std::make_unique<AnalysisWork>();
    const auto report = std::make_unique<DiskReport>();
    analyse_dump(dump, file_size, *work, *report);

    if (format.json)
        std::fprintf(out, "%s\n",
                     report_json(*report, dump_name)
                         .dump(format.json_indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                         .c_str());
    else
        write_table(*report, dump_name, out);
    // The report is this program's product: one lost on a full disk or a
    // closed pipe is a failure, though the map is still made.
    const bool report_written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (!report_written)
        std::fputs(REPORT_LOST, err);

    bool map_written = true;
    if (map != nullptr) {
        write_map(*report, dump_name, map);
        map_written = support::close_image(map, map_name, MAP_NAMES, err);
    }
    if (!report_written || !map_written)
        return STATUS_FAILED;
    return d64_converts_clean(*report) ? STATUS_GOOD : STATUS_DAMAGED;
}

int close_report(int status, std::FILE* out, std::FILE* err)
{
    // A close can fail where the flush did not (a file system that reports
    // late); a run that failed has said so already.
    if (std::fclose(out) != 0 && status != STATUS_FAILED) {
        std::fputs(REPORT_LOST, err);
        return STATUS_FAILED;
    }
    return status;
}

} // namespace dumpreport
