// The dump report on any dump file, run in-process with --json and a map:
// the status is one of the three defined, a dump whose header is not sound
// gives status 2 and no map, any other gives a JSON document that parses
// with a row for each of the 42 tracks, and an SVG map.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "dumpinfo/dumpinfo.hpp"
#include "program_run.hpp"

namespace {

constexpr std::size_t TRACKS_REPORTED = 42;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static fuzz::TempConversion files("map.svg");
    files.prepare(data, size);
    char* text = nullptr;
    std::size_t text_size = 0;
    std::FILE* out = open_memstream(&text, &text_size);
    if (out == nullptr)
        std::abort();
    const int status = dumpinfo::run({"--json", "--svg", files.image_path(), files.dump()}, out, files.console());
    std::fclose(out);
    const std::string json(text, text_size);
    std::free(text);

    bool exists = false;
    const fuzz::Bytes map = files.image(exists);
    if (!fuzz::header_is_sound(data, size)) {
        fuzz::check(status == dumpinfo::STATUS_FAILED, "a dump with an unsound header not refused");
        fuzz::check(!exists, "a map made from a dump whose header is not sound");
        return 0;
    }
    fuzz::check(status == dumpinfo::STATUS_GOOD || status == dumpinfo::STATUS_DAMAGED, "undefined status");
    fuzz::check(exists && !map.empty(), "no map from a dump whose header is sound");
    const auto doc = nlohmann::json::parse(json, nullptr, false);
    fuzz::check(!doc.is_discarded(), "the report is not JSON");
    fuzz::check(doc.contains("tracks") && doc["tracks"].is_array() && doc["tracks"].size() == TRACKS_REPORTED,
                "the report does not list the 42 tracks");
    return 0;
}
