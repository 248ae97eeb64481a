// One conversion per dump: refusals found before anything is written, then
// load, decode, make, write and tell, each dump on its own.
#include "conversion.hpp"

#include <map>
#include <optional>

#include "disk_source.hpp"
#include "runner.hpp"
#include "safe_file.hpp"
#include "status.hpp"
#include "targets.hpp"

namespace gcrdump {
namespace {

// What the checks before any conversion found: the image's name, and why
// the dump must not be converted, when it must not.
struct Plan {
    // Indexed like options.dumps, as `refusal` is; `dumps` is not, since a dump without an
    // identity adds nothing to it.
    std::vector<std::string> images;
    std::vector<std::optional<std::string>> refusal;
    std::vector<FileIdentity> dumps; // every dump of the call that exists
};

Plan plan_conversions(const Options& options, const ImageFormat& format)
{
    Plan plan;
    const std::size_t n = options.dumps.size();
    plan.refusal.resize(n);
    for (const std::string& dump : options.dumps) {
        // A named output goes to every dump, so two dumps with one output file clash below.
        plan.images.push_back(options.output ? *options.output : image_beside(dump, format.extension));
        if (const auto id = identity_of(dump))
            plan.dumps.push_back(*id);
    }
    // Two images that would be one file: neither is written.
    std::map<std::string, std::size_t> first_with;
    for (std::size_t i = 0; i < n; ++i) {
        if (plan.images[i] == STANDARD_STREAM)
            continue;
        // emplace keeps an entry that is already there, so `at->second` stays the first dump with
        // that target.
        const auto [at, fresh] = first_with.emplace(target_key(plan.images[i]), i);
        if (fresh)
            continue;
        const std::size_t j = at->second;
        const std::string both = " would be the image of both " + options.dumps[j] + " and " + options.dumps[i];
        // With three dumps for one file, i = 1 refuses dumps 0 and 1, then i = 2 refuses dump 2
        // and rewrites the refusal of dump 0 to name dump 2.
        plan.refusal[j] = plan.images[j] + both;
        plan.refusal[i] = plan.images[i] + both;
    }
    return plan;
}

JobOutput convert_one(const Options& options, const ImageFormat& format, const Plan& plan, std::size_t i,
                      std::FILE* out)
{
    const std::string& dump_name = options.dumps[i];
    const std::string& image_name = plan.images[i];
    const bool image_on_stdout = image_name == STANDARD_STREAM;
    JobOutput o;
    // Text on standard output would mix with an image written there, so the summary or JSON line
    // then moves to standard error.
    std::string& summary_to = image_on_stdout ? o.err : o.out;
    const std::string who = "gcrdump: " + shown_dump_name(dump_name) + ": ";

    // A planned refusal starts out as the error, so that dump is not even read.
    std::optional<std::string> error = plan.refusal[i];
    std::optional<MadeImage> made;
    if (!error) {
        SourceDisk source;
        std::string read_error;
        if (!read_disk(dump_name, format.parts, source, read_error)) {
            error = read_error;
        } else if (source.kind == InputKind::g64 && format.g64_refusal != nullptr) {
            error = format.g64_refusal;
        } else {
            made = format.make(*source.disk);
            // The plan is shared by all the jobs, so each adds to its own copy. It holds the other
            // dumps too: one job's image must not replace another job's input.
            std::vector<FileIdentity> protect = plan.dumps;
            if (source.file)
                protect.push_back(*source.file);
            error = write_image(image_name, made->bytes, SafeWrite{options.force, protect}, out);
        }
    }

    // `made` is read only when there is no error, and then it is set, since each path that skips
    // make sets `error`. A failed write counts as failed although the image was made.
    const ImageStatus status = error ? ImageStatus::failed : made->clean ? ImageStatus::clean : ImageStatus::faults;
    o.status = exit_status(status);
    if (made && !options.quiet)
        for (const std::string& w : made->warnings)
            o.err += who + "warning: " + w + "\n";
    if (error)
        o.err += who + *error + "\n";
    if (options.quiet && !error)
        return o;
    if (options.json) {
        Json j = {{"dump", dump_name}, {"image", image_name}, {"status", status_name(status)}};
        j["error"] = error ? Json(*error) : Json(nullptr);
        // After a failed write the image's own fields still stand beside the error; the format's
        // nulls serve only when nothing was made.
        const Json& fields = made ? made->fields : format.failed_fields;
        for (const auto& [key, value] : fields.items())
            j[key] = value;
        summary_to += json_line(j);
    } else if (!error) {
        summary_to += shown_dump_name(dump_name) + " -> " + shown_image_name(image_name) + ": " + made->summary + "\n";
    }
    return o;
}

} // namespace

int run_conversions(const Options& options, const ImageFormat& format, std::FILE* out, std::FILE* err)
{
    remove_temporaries_on_signals();
    const Plan plan = plan_conversions(options, format);
    // The lambda borrows `plan` and the arguments, so the jobs must be over before this function
    // returns.
    return run_in_order(
        options.dumps.size(), options.jobs,
        [&](std::size_t i) { return convert_one(options, format, plan, i, out); }, out, err, !options.quiet);
}

} // namespace gcrdump
