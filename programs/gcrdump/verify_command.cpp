// gcrdump verify: each file checked as the image its first bytes say it
// is, one line (or one JSON object) per finding, in the order of the
// arguments.
#include <string>

#include "commands.hpp"
#include "dumpreport/utf8.hpp"
#include "image_check.hpp"
#include "input_source.hpp"
#include "wording.hpp"
#include "runner.hpp"
#include "status.hpp"

namespace gcrdump {
namespace {

constexpr const char* REFUSED = "refused by common readers";

JobOutput verify_one(const Options& options, std::size_t i)
{
    const std::string& name = options.dumps[i];
    JobOutput o;
    support::LoadedDump kept;
    std::uintmax_t size = 0;
    CheckedFile checked;
    // On success the whole of `checked` is replaced, the refusal included; after a failed read it
    // keeps its default findings and the refusal filled in here.
    if (read_whole_file(name, kept, size, nullptr, checked.refusal))
        checked = check_file(kept.bytes);

    // Absent findings mean the file could not be checked, while an empty list means it was checked
    // and is clean; the two must stay distinct.
    if (!checked.findings) {
        o.err = "gcrdump: " + shown_dump_name(name) + ": " + checked.refusal + "\n";
        o.status = STATUS_FAILED;
    } else {
        o.status = checked.findings->empty() ? STATUS_CLEAN : STATUS_FAULTS;
    }
    // JSON gives one object for every file, with findings null for a failed one and [] for a clean
    // one. In text mode a clean file prints nothing.
    if (options.json) {
        // A null char pointer cannot become a JSON string, so a missing type is turned into null
        // explicitly.
        Json j = {{"file", name}, {"type", checked.type != nullptr ? Json(checked.type) : Json(nullptr)}};
        Json findings = nullptr;
        if (checked.findings) {
            findings = Json::array();
            for (const gcr::Finding& f : *checked.findings)
                findings.push_back({{"rule", f.rule}, {"where", f.where}, {"refused", f.refused}});
        }
        j["findings"] = findings;
        o.out = json_line(j);
    } else if (checked.findings) {
        const std::string shown = dumpreport::terminal_text(name);
        for (const gcr::Finding& f : *checked.findings)
            o.out += shown + ": " + f.rule + "; " + f.where + (f.refused ? std::string("; ") + REFUSED : "") + "\n";
    }
    return o;
}

} // namespace

int run_verify(const Options& options, std::FILE* out, std::FILE* err)
{
    // Each call fills its own JobOutput and only reads the options, so calls for different indexes
    // share no changing state here.
    return run_in_order(
        options.dumps.size(), options.jobs, [&](std::size_t i) { return verify_one(options, i); }, out, err, true);
}

} // namespace gcrdump
