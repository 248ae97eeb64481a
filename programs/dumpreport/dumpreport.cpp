// The dump report as a whole: analysis, table or JSON, map, status.
#include "dumpreport/dumpreport.hpp"

#include <memory>

#include "dumpreport/analysis.hpp"
#include "dumpreport/map.hpp"
#include "dumpreport/report-internal.hpp"
#include "dumpreport/report.hpp"
#include "support/image_output.hpp"

namespace dumpreport {
namespace {

// The block a track's row names, or none when the track is not in the dump.
std::optional<int> walk_block(const DiskReport& report, int t)
{
    const TrackReport& tr = report.track[static_cast<std::size_t>(t)];
    return tr.present ? std::optional<int>(tr.block) : std::nullopt;
}

nlohmann::ordered_json block_value(std::optional<int> block)
{
    return block ? nlohmann::ordered_json(*block) : nlohmann::ordered_json(nullptr);
}

std::string block_text(std::optional<int> block)
{
    return block ? "block " + std::to_string(*block) : "none";
}

nlohmann::ordered_json other_reader_json(const DiskReport& report, const ReaderBlocks& other)
{
    auto tracks = nlohmann::ordered_json::array();
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const auto walk = walk_block(report, t);
        const auto taken = other.block[static_cast<std::size_t>(t)];
        if (walk != taken)
            tracks.push_back({{"track", t}, {"walk_block", block_value(walk)}, {"block", block_value(taken)}});
    }
    return {{"reader", other.reader}, {"tracks", tracks}};
}

void write_other_reader(const DiskReport& report, const ReaderBlocks& other, std::FILE* out)
{
    std::string list;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        const auto walk = walk_block(report, t);
        const auto taken = other.block[static_cast<std::size_t>(t)];
        if (walk == taken)
            continue;
        list += (list.empty() ? "" : "; ") + std::string("track ") + std::to_string(t) + ": " + block_text(taken) +
                " (the walk: " + block_text(walk) + ")";
    }
    if (!list.empty())
        std::fprintf(out, "\nBlocks %s takes where the walk takes others: %s.\n", other.reader, list.c_str());
}

} // namespace

int write_report(rawdump::DumpView dump, std::optional<std::uintmax_t> file_size, const std::string& dump_name,
                 const ReportFormat& format, std::FILE* map, const std::string& map_name, std::FILE* out,
                 std::FILE* err, const ReaderBlocks* other_reader)
{
    const auto work = std::make_unique<AnalysisWork>();
    const auto report = std::make_unique<DiskReport>();
    analyse_dump(dump, file_size, *work, *report);

    if (format.json) {
        nlohmann::ordered_json document = report_json(*report, dump_name);
        if (other_reader != nullptr)
            document["other_reader"] = other_reader_json(*report, *other_reader);
        write_json(document, format, out);
    } else {
        write_table(*report, dump_name, out);
        if (other_reader != nullptr)
            write_other_reader(*report, *other_reader, out);
    }
    return deliver_report(*report, dump_name, DUMP_MAP_WORDS, d64_converts_clean(*report), map, map_name, out, err);
}

void write_json(const Json& document, const ReportFormat& format, std::FILE* out)
{
    std::fprintf(out, "%s\n", document.dump(format.json_indent, ' ', false, Json::error_handler_t::replace).c_str());
}

int deliver_report(const DiskReport& disk, const std::string& name, const MapWords& words, bool good, std::FILE* map,
                   const std::string& map_name, std::FILE* out, std::FILE* err)
{
    // The report is this program's product: one lost on a full disk or a
    // closed pipe is a failure, though the map is still made.
    const bool report_written = std::fflush(out) == 0 && std::ferror(out) == 0;
    if (!report_written)
        std::fputs(REPORT_LOST, err);

    bool map_written = true;
    if (map != nullptr) {
        write_map(disk, name, map, words);
        map_written = support::close_image(map, map_name, MAP_NAMES, err);
    }
    if (!report_written || !map_written)
        return STATUS_FAILED;
    return good ? STATUS_GOOD : STATUS_DAMAGED;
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
