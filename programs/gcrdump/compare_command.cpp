// gcrdump compare: two reads of one disk, track by track, as lines or one
// JSON object.
#include <cstdio>
#include <string>
#include <vector>

#include "commands.hpp"
#include "disk_comparison.hpp"
#include "disk_source.hpp"
#include "status.hpp"
#include "wording.hpp"

namespace gcrdump {
namespace {

// Reads the two dumps, compares them slot by slot and prints the result as text lines or one JSON
// object. run_compare leads: read_disks yields the disks or an error, compare_disks yields a
// DiskComparison, and slot_line, summary_line and comparison_json only word what it holds. The
// exit status tells identical disks, differing disks and a failed read apart.
constexpr DecodeParts PARTS = {true, true};

// "sector 3 differs", "sectors 0, 5 differ".
std::string sectors_text(const std::vector<int>& sectors)
{
    // The list must not be empty, or the text would name no sector; slot_line checks this before
    // it calls.
    std::vector<std::string> each;
    for (const int s : sectors)
        each.push_back(std::to_string(s));
    const std::string list = joined(each, ", ");
    return sectors.size() == 1 ? "sector " + list + " differs" : "sectors " + list + " differ";
}

// "track 1: A 7692, B 7692 bytes, equal", "track 5.5: only in B, 7729
// bytes", "track 5: A 7692, B 7692 bytes, 2 bytes differ, sector 3 differs".
std::string slot_line(const SlotComparison& s)
{
    // At least one side must have a length: when one is missing, the other is read without a test.
    std::string line = slot_name(s.slot) + ": ";
    if (!s.length_b)
        line += "only in A, " + counted(static_cast<long>(*s.length_a), "byte", "bytes");
    else if (!s.length_a)
        line += "only in B, " + counted(static_cast<long>(*s.length_b), "byte", "bytes");
    else
        line += "A " + std::to_string(*s.length_a) + ", B " + std::to_string(*s.length_b) + " bytes, " +
                (s.revolutions.equal ? std::string("equal")
                                     : counted(static_cast<long>(s.revolutions.differing_bytes), "byte differs",
                                               "bytes differ"));
    // An unset list and an empty one both add nothing to the line; the JSON keeps them apart as
    // null and [].
    if (s.sectors_differ && !s.sectors_differ->empty())
        line += ", " + sectors_text(*s.sectors_differ);
    return line + "\n";
}

std::string summary_line(const std::string& a, const std::string& b, const DiskComparison& c)
{
    std::string line = shown_dump_name(a) + " and " + shown_dump_name(b) + ": ";
    // Identical disks get the numbers compared, others a text such as "2 of 35 tracks, 0 of 3 half
    // tracks and 1 sector differ".
    if (c.identical())
        return line + "identical, " + counted(c.tracks, "track", "tracks") + " and " +
               counted(c.half_tracks, "half track", "half tracks") + " compared\n";
    return line + std::to_string(c.tracks_differ) + " of " + counted(c.tracks, "track", "tracks") + ", " +
           std::to_string(c.half_tracks_differ) + " of " + counted(c.half_tracks, "half track", "half tracks") +
           " and " + counted(c.sectors_differ, "sector", "sectors") + " differ\n";
}

Json comparison_json(const DiskComparison& c)
{
    // Made an array at once, so that a comparison without slots gives [] and not null.
    Json tracks = Json::array();
    for (const SlotComparison& s : c.slots)
        tracks.push_back({{"half_track", gcr::g64_half_track_of_slot(s.slot)},
                          {"length_a", optional_number(s.length_a)},
                          {"length_b", optional_number(s.length_b)},
                          {"equal", s.revolutions.equal},
                          {"differing_bytes", s.revolutions.differing_bytes},
                          {"sectors_differ", s.sectors_differ ? Json(*s.sectors_differ) : Json(nullptr)}});
    return {{"tracks", tracks},
            {"summary",
             {{"identical", c.identical()},
              {"tracks", c.tracks},
              {"half_tracks", c.half_tracks},
              {"tracks_differ", c.tracks_differ},
              {"half_tracks_differ", c.half_tracks_differ},
              {"sectors_differ", c.sectors_differ}}}};
}

} // namespace

// Takes for granted that options.dumps holds two names, which check_counts ensures for this
// command.
int run_compare(const Options& options, std::FILE* out, std::FILE* err)
{
    const std::string& a = options.dumps[0];
    const std::string& b = options.dumps[1];
    const SourceDisks sources = read_disks(options.dumps, PARTS);
    const std::optional<std::string>& error = sources.error;

    // Stays failed unless a comparison is made, so a read error needs no assignment of its own.
    int status = STATUS_FAILED;
    std::string report;
    Json j = {{"a", a}, {"b", b}, {"error", error ? Json(*error) : Json(nullptr)}};
    if (!error) {
        // The disks are dereferenced only here, after the test that reading gave no error.
        const DiskComparison c = compare_disks(*sources.disks[0].disk, *sources.disks[1].disk);
        status = c.identical() ? STATUS_CLEAN : STATUS_FAULTS;
        for (const SlotComparison& s : c.slots)
            report += slot_line(s);
        report += summary_line(a, b, c);
        const Json fields = comparison_json(c);
        // Puts tracks and summary beside a, b and error. The other branch sets the same two keys
        // to null, so the object has the same five keys either way.
        for (const auto& [key, value] : fields.items())
            j[key] = value;
    } else {
        j["tracks"] = nullptr;
        j["summary"] = nullptr;
    }
    // The messages from reading go out and are flushed before the report, so they come first where
    // both streams share a terminal. After an error the text report is empty, while the JSON
    // object is still printed.
    std::fputs(sources.lines.c_str(), err);
    std::fflush(err);
    if (options.json)
        std::fputs(json_line(j).c_str(), out);
    else
        std::fputs(report.c_str(), out);
    return status;
}

} // namespace gcrdump
