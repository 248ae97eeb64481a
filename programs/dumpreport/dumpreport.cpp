// The dump report as a whole: analysis, table or JSON, map, status.
#include "dumpreport/dumpreport.hpp"

#include <memory>

#include "dumpreport/analysis.hpp"
#include "dumpreport/map.hpp"
#include "dumpreport/report.hpp"
#include "support/image_output.hpp"

namespace dumpreport {

int write_report(rawdump::DumpView dump, const std::string& dump_name, const ReportFormat& format, std::FILE* map,
                 const std::string& map_name, std::FILE* out, std::FILE* err)
{
    const auto work = std::make_unique<AnalysisWork>();
    const auto report = std::make_unique<DiskReport>();
    analyse_dump(dump, *work, *report);

    if (format.json)
        std::fprintf(out, "%s\n",
                     report_json(*report, dump_name)
                         .dump(format.json_indent, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                         .c_str());
    else
        write_table(*report, dump_name, out);

    if (map != nullptr) {
        write_map(*report, dump_name, map);
        if (!support::close_image(map, map_name, MAP_NAMES, err))
            return STATUS_FAILED;
    }
    return all_d64_sectors_good(*report) ? STATUS_GOOD : STATUS_DAMAGED;
}

} // namespace dumpreport
