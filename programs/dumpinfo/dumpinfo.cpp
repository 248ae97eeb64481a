// dumpinfo: the arguments, the dump read and checked with the converters'
// texts, the analysis, and the report or its JSON, and the map.
#include "dumpinfo.hpp"

#include "dumpreport/dumpreport.hpp"
#include "dumpreport/map.hpp"
#include "support/dump_input.hpp"
#include "support/image_output.hpp"

namespace dumpinfo {
namespace {

constexpr const char* USAGE = "Usage: dumpinfo [--json] [--svg FILE] dump\n";
constexpr support::DumpNames DUMP_NAMES = {"orka"};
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

} // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    Options options;
    if (!parse(args, options)) {
        std::fputs(USAGE, err);
        return dumpreport::STATUS_FAILED;
    }
    support::LoadedDump dump;
    if (!support::open_dump(options.dump, DUMP_NAMES, dump, err))
        return dumpreport::STATUS_FAILED;
    // The map's file, when one was asked for, refusing the dump itself.
    std::FILE* map = nullptr;
    if (!options.svg.empty()) {
        map = support::create_image(options.svg, dumpreport::MAP_NAMES, dump, err);
        if (map == nullptr)
            return dumpreport::STATUS_FAILED;
    }

    const dumpreport::ReportFormat format{options.json, JSON_INDENT};
    return dumpreport::write_report(dump.view(), dump.file_size, options.dump, format, map, options.svg, out, err);
}

} // namespace dumpinfo
