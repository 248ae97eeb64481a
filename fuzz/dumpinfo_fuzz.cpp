// The dump report on any dump, run in memory as JSON with a map: the status
// is one of the three defined, the JSON document parses with a row for
// each of the 42 tracks, and the map is written.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "dumpreport/dumpreport.hpp"
#include "program_run.hpp"

namespace {

constexpr std::size_t TRACKS_REPORTED = 42;

// A stream into memory, and what was written to it once it is closed.
struct MemoryStream {
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* file = open_memstream(&text, &size);

    ~MemoryStream() { std::free(text); }
    std::string contents() const { return std::string(text, size); }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (!fuzz::header_is_sound(data, size))
        return 0;
    MemoryStream out, map;
    if (out.file == nullptr || map.file == nullptr)
        std::abort();
    const dumpreport::ReportFormat json{true, -1};
    // The report closes the map; the report's own stream is closed here.
    const int status =
        dumpreport::write_report(fuzz::view_of(data, size), size, "dump", json, map.file, "map.svg", out.file,
                                 fuzz::console());
    std::fclose(out.file);
    fuzz::check(status == dumpreport::STATUS_GOOD || status == dumpreport::STATUS_DAMAGED, "undefined status");
    fuzz::check(map.size != 0, "no map from a dump whose header is sound");
    const auto doc = nlohmann::json::parse(out.contents(), nullptr, false);
    fuzz::check(!doc.is_discarded(), "the report is not JSON");
    fuzz::check(doc.contains("tracks") && doc["tracks"].is_array() && doc["tracks"].size() == TRACKS_REPORTED,
                "the report does not list the 42 tracks");
    return 0;
}
