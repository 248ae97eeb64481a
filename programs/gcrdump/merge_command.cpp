// gcrdump merge: several reads of one disk into the best image, written
// safely, and the report of where its sectors came from.
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "commands.hpp"
#include "disk_source.hpp"
#include "dumpreport/analysis.hpp"
#include "dumpreport/report.hpp"
#include "gcr/merge.hpp"
#include "merge_image.hpp"
#include "safe_file.hpp"
#include "status.hpp"
#include "targets.hpp"
#include "wording.hpp"

namespace gcrdump {
namespace {

// One DUMP of the call: its decoded disk, and what tells its disk.
struct Read {
    std::string name;
    // Borrowed from the sources that run_merge holds, so a Read must not outlive them.
    const DecodedDisk* disk = nullptr;
    gcr::ReadIdentity identity;
};

// "ID 41 42, name "GAMES"", "no ID, no name": what tells a read's disk.
std::string identity_text(const gcr::ReadIdentity& identity)
{
    std::string text = identity.id ? "ID " + dumpreport::id_text(*identity.id) : "no ID";
    text += identity.name ? ", name \"" + dumpreport::disk_name_text(*identity.name) + "\"" : ", no name";
    return text;
}

std::string not_one_disk(const std::vector<Read>& reads)
{
    std::vector<std::string> each;
    for (const Read& read : reads)
        each.push_back(shown_dump_name(read.name) + ": " + identity_text(read.identity));
    return "the reads are not of one disk: " + joined(each, "; ") + " (--force-mix merges them anyway)";
}

// "5 1 1": every read's code.
std::string codes_text(const std::vector<gcr::SectorErrorCode>& codes)
{
    std::vector<std::string> each;
    for (const gcr::SectorErrorCode c : codes)
        each.push_back(std::to_string(static_cast<int>(c)));
    return joined(each, " ");
}

// Builds one line per read, one for the whole merge, then one per notable sector. `reads` must be
// the list merge_reads was given, in the same order, since read_good is indexed like it and each
// sector's `from` points into it.
std::string report_text(const std::vector<Read>& reads, const MergedImage& merged, const std::string& image_name)
{
    std::string text;
    std::vector<std::string> names;
    for (std::size_t r = 0; r < reads.size(); ++r) {
        names.push_back(shown_dump_name(reads[r].name));
        text += names.back() + ": " + identity_text(reads[r].identity) + ", " + std::to_string(merged.read_good[r]) +
                " of " + counted(static_cast<long>(merged.sectors.size()), "sector", "sectors") + " good\n";
    }
    text += joined(names, " + ") + " -> " + shown_image_name(image_name) + ": " + merged.summary + "\n";
    for (const MergedSectorFacts& s : merged.sectors) {
        if (!s.notable())
            continue;
        text += "track " + std::to_string(s.track) + " sector " + std::to_string(s.sector) + ": ";
        // For a D64, a sector that is bad in the first read and good only in the second has code
        // sector_ok and from 1, so it is notable and its line says "good from" the second read.
        text += s.code == gcr::SectorErrorCode::sector_ok ? std::string("good") : "code " + std::to_string(static_cast<int>(s.code));
        text += " from " + shown_dump_name(reads[s.from].name) + " (codes " + codes_text(s.codes) + ")";
        text += s.unstable ? ", unstable\n" : "\n";
    }
    return text;
}

// Fills the object in three stages. Without a merge, "reads" and the counts are null; when the
// reads are refused as not of one disk, "reads" is filled and the counts stay null; once
// merge_made is set, the counts are filled too, even if writing the image then failed.
Json report_json(const std::vector<Read>& reads, const std::optional<MergedImage>& merged, bool merge_made,
                 const std::string& image_name, ImageStatus status, const std::optional<std::string>& error)
{
    Json j = {{"image", image_name}, {"status", status_name(status)}};
    j["error"] = error ? Json(*error) : Json(nullptr);
    j["reads"] = nullptr;
    if (merged) {
        j["reads"] = Json::array();
        for (std::size_t r = 0; r < reads.size(); ++r) {
            const auto& name = reads[r].identity.name;
            j["reads"].push_back({{"dump", reads[r].name},
                                  {"id", id_json(reads[r].disk->sectors.id)},
                                  {"disk_name", name ? Json(dumpreport::disk_name_text(*name)) : Json(nullptr)},
                                  {"good", merged->read_good[r]}});
        }
    }
    // Ordered JSON keeps keys in the order they were first inserted, so setting these to null here
    // gives every line the same keys in the same order; the assignments below only replace values.
    for (const char* field : {"tracks", "good", "unstable", "notable"})
        j[field] = nullptr;
    // merge_made implies that `merged` holds a value, which the rest dereferences unchecked.
    if (!merge_made)
        return j;
    j["tracks"] = merged->tracks;
    j["good"] = merged->good;
    j["unstable"] = merged->unstable;
    Json notable = Json::array();
    for (const MergedSectorFacts& s : merged->sectors) {
        if (!s.notable())
            continue;
        Json codes = Json::array();
        for (const gcr::SectorErrorCode c : s.codes)
            codes.push_back(static_cast<int>(c));
        notable.push_back(
            {{"track", s.track}, {"sector", s.sector}, {"from", s.from}, {"codes", codes}, {"unstable", s.unstable}});
    }
    j["notable"] = notable;
    return j;
}

} // namespace

int run_merge(const Options& options, std::FILE* out, std::FILE* err)
{
    remove_temporaries_on_signals();
    const bool g64 = options.format == ImageKind::g64;
    // merge_reads needs each read's sectors for both formats and its revolutions only for a G64,
    // so the first part follows the format and the second is fixed.
    const DecodeParts parts{g64, true};
    // Without an output name the image is named after the first dump, so `dumps` must not be
    // empty.
    const std::string image_name =
        options.output ? *options.output : image_beside(options.dumps.front(), g64 ? ".g64" : ".d64");
    SourceDisks sources = read_disks(options.dumps, parts);
    std::string& lines = sources.lines; // for standard error
    std::optional<std::string>& error = sources.error;
    std::vector<FileIdentity> protect;
    std::vector<Read> reads;
    for (std::size_t r = 0; r < options.dumps.size(); ++r) {
        // Both the file the name leads to now and the one recorded with the source are protected,
        // in case the name has come to mean another file in between.
        if (const auto id = identity_of(options.dumps[r]))
            protect.push_back(*id);
        const SourceDisk& source = sources.disks[r];
        if (source.file)
            protect.push_back(*source.file);
        if (source.disk)
            reads.push_back({options.dumps[r], source.disk.get(), rawdump::disk_identity(source.disk->sectors)});
    }

    std::optional<MergedImage> merged;
    bool merge_made = false;
    if (!error) {
        std::vector<gcr::ReadIdentity> identities;
        std::vector<const DecodedDisk*> disks;
        for (const Read& read : reads) {
            identities.push_back(read.identity);
            disks.push_back(read.disk);
        }
        // Merged before the identity check, so that a refusal can still give each read's good
        // sectors in JSON; no image is written until the check has passed or --force-mix skips it.
        merged = merge_reads(disks, options.format, options.tracks);
        if (!options.force_mix && !gcr::one_disk(identities)) {
            error = not_one_disk(reads);
            lines += "gcrdump: " + *error + "\n";
        } else {
            merge_made = true;
            // An empty result means success. merge_made is already set, so a failed write still
            // reports the merge's counts in JSON.
            error = write_image(image_name, merged->bytes, SafeWrite{options.force, protect}, out);
            if (error)
                lines += "gcrdump: " + *error + "\n";
        }
    }

    // `merged` is dereferenced only when there is no error, and then the branch above has set it.
    // 683 of 683 sectors good with 1 of them unstable still gives faults.
    const ImageStatus status = error ? ImageStatus::failed : merged->clean() ? ImageStatus::clean : ImageStatus::faults;
    std::string report;
    if (options.json)
        report = json_line(report_json(reads, merged, merge_made, image_name, status, error));
    else if (!error)
        report = report_text(reads, *merged, image_name);
    std::fputs(lines.c_str(), err);
    std::fflush(err);
    // With the image on standard output the report goes to standard error, so its text does not
    // mix with the image's bytes. After an error in text mode `report` is empty and nothing is
    // printed here.
    std::fputs(report.c_str(), image_name == STANDARD_STREAM ? err : out);
    return exit_status(status);
}

} // namespace gcrdump
