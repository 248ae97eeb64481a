#include "dumpinfo/dumpinfo.hpp"

#include "dump/dump.hpp"
#include "dump/files.hpp"
#include "dumpinfo/analysis.hpp"
#include "dumpinfo/map.hpp"
#include "dumpinfo/report.hpp"

namespace dumpinfo {
namespace {

constexpr const char* USAGE = "Usage: dumpinfo [--json] [--svg FILE] dump\n";
constexpr ConversionNames NAMES = {"orka", "SVG"};
constexpr int JSON_INDENT = 2;

struct Options {
    bool json = false;
    std::string svg; // empty: no map
    std::string dump;
};

bool parse(const std::vector<std::string>& args, Options& options)
{
    bool have_dump = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--json") {
            options.json = true;
        } else if (a == "--svg") {
            if (i + 1 == args.size() || args[i + 1].empty())
                return false;
            options.svg = args[++i];
        } else if (a.starts_with("--") || have_dump) {
            return false;
        } else {
            options.dump = a;
            have_dump = true;
        }
    }
    return have_dump;
}

// Opens the dump and checks its header with the converters' texts, then
// the map's file when one was asked for, refusing the dump itself.
bool open_files(const Options& options, DumpHeader& header, ConversionFiles& files, std::FILE* err)
{
    if (!options.svg.empty())
        return open_conversion_files(options.dump, options.svg, NAMES, header, files, err);
    return open_dump(options.dump, NAMES, header, files, err);
}

} // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    Options options;
    if (!parse(args, options)) {
        std::fputs(USAGE, err);
        return STATUS_FAILED;
    }
    DumpHeader header{};
    ConversionFiles files;
    if (!open_files(options, header, files, err))
        return STATUS_FAILED;

    static AnalysisWork work;
    static DiskReport report;
    analyse_dump(files.dump, header, work, report);

    if (options.json)
        std::fprintf(out, "%s\n",
                     report_json(report, options.dump)
                         .dump(JSON_INDENT, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
                         .c_str());
    else
        write_table(report, options.dump, out);

    // The dump was only read: how it closes does not matter.
    std::fclose(files.dump);
    if (files.image != nullptr) {
        write_map(report, options.dump, files.image);
        // A full disk may show only at the last write or the close.
        const bool flushed = std::fflush(files.image) == 0 && std::ferror(files.image) == 0;
        const bool closed = std::fclose(files.image) == 0;
        if (!flushed || !closed) {
            std::fprintf(err, "Cannot write %s image %s.\n", NAMES.image_kind, options.svg.c_str());
            return STATUS_FAILED;
        }
    }
    return all_d64_sectors_good(report) ? STATUS_GOOD : STATUS_DAMAGED;
}

} // namespace dumpinfo
