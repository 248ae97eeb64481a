// gcrdump hash: for each file the digests catalogues list, and for images
// and dumps the disk's fingerprints and its directory's files; one block
// of lines (or one JSON object) per file, in the order of the arguments.
#include <string>

#include "catalogue/digest.hpp"
#include "commands.hpp"
#include "dumpreport/utf8.hpp"
#include "fingerprints.hpp"
#include "input_source.hpp"
#include "wording.hpp"
#include "runner.hpp"
#include "status.hpp"

namespace gcrdump {
namespace {

// A missing digest becomes a JSON null rather than a text such as "none", so a reader need not
// tell words from hex digits.
Json digest_json(const std::optional<catalogue::Sha256>& digest)
{
    return digest ? Json(catalogue::hex(*digest)) : Json(nullptr);
}

// `why_none` is joined directly to "none", so it must bring its own leading space, or be empty
// when there is no reason to give.
std::string digest_text(const std::optional<catalogue::Sha256>& digest, const char* why_none)
{
    return digest ? catalogue::hex(*digest) : std::string("none") + why_none;
}

// A file's type as a directory listing shows it: "*SEQ" for one never closed.
std::string listed_type(const catalogue::CatalogueFile& f)
{
    return (f.closed ? "" : "*") + f.type;
}

// Sets the same keys whatever is known, with null for what is not. `d` is null for a file that
// could not be read, `fp` for one without fingerprints.
Json record_json(const std::string& name, const catalogue::FileDigests* d, const Fingerprints* fp)
{
    Json j = {{"name", name}};
    j["size"] = d != nullptr ? Json(d->size) : Json(nullptr);
    j["crc32"] = d != nullptr ? Json(catalogue::crc32_hex(d->crc32)) : Json(nullptr);
    j["md5"] = d != nullptr ? Json(catalogue::hex(d->md5)) : Json(nullptr);
    j["sha1"] = d != nullptr ? Json(catalogue::hex(d->sha1)) : Json(nullptr);
    j["sha256"] = d != nullptr ? Json(catalogue::hex(d->sha256)) : Json(nullptr);
    j["sectors"] = fp != nullptr ? digest_json(fp->sectors) : Json(nullptr);
    Json tracks = nullptr, gcr = nullptr, files = nullptr;
    // A track whose digest is missing is pushed as null instead of being skipped, which keeps the
    // positions fixed: element 0 is track 1.
    if (fp != nullptr && fp->tracks) {
        tracks = Json::array();
        for (const auto& t : fp->tracks->track)
            tracks.push_back(digest_json(t));
        gcr = catalogue::hex(fp->tracks->gcr);
    }
    // An existing directory that lists no files gives an empty array, while a disk without a
    // directory keeps the null.
    if (fp != nullptr && fp->files) {
        files = Json::array();
        for (const catalogue::CatalogueFile& f : *fp->files)
            files.push_back({{"name", f.name},
                             {"type", f.type},
                             {"blocks", f.blocks},
                             {"sha256", catalogue::hex(f.sha256)},
                             {"closed", f.closed}});
    }
    j["tracks"] = tracks;
    j["gcr"] = gcr;
    j["files"] = files;
    return j;
}

// Takes the digests by reference, unlike record_json, because hash_one calls it only once the file
// has been read. Without fingerprints the record is the first line alone.
std::string record_text(const std::string& name, const catalogue::FileDigests& d, const Fingerprints* fp)
{
    std::string text = std::to_string(d.size) + " " + catalogue::crc32_hex(d.crc32) + " " + catalogue::hex(d.md5) +
                       " " + catalogue::hex(d.sha1) + " " + catalogue::hex(d.sha256) + " " +
                       dumpreport::terminal_text(name) + "\n";
    if (fp == nullptr)
        return text;
    text += "  sectors " + digest_text(fp->sectors, " (a sector does not decode)") + "\n";
    if (fp->tracks) {
        text += "  gcr " + catalogue::hex(fp->tracks->gcr) + "\n";
        for (std::size_t t = 0; t < fp->tracks->track.size(); ++t)
            text += "  track " + std::to_string(t + 1) + " " + digest_text(fp->tracks->track[t], "") + "\n";
    }
    // A directory with no files prints no file lines at all, so this line is what marks a missing
    // directory.
    if (!fp->files) {
        text += "  files none (no directory)\n";
        return text;
    }
    for (const catalogue::CatalogueFile& f : *fp->files)
        text += "  file " + listed_type(f) + " " + std::to_string(f.blocks) + " " + catalogue::hex(f.sha256) + " " +
                f.name + "\n";
    return text;
}

// Reads the file once: the digester sees all its bytes, while `kept` holds only as many as an
// image may need, and the fingerprints are then taken from those. Output is gathered in the
// JobOutput instead of being written to the streams.
JobOutput hash_one(const Options& options, std::size_t i)
{
    const std::string& name = options.dumps[i];
    const std::string who = "gcrdump: " + shown_dump_name(name) + ": ";
    JobOutput o;
    catalogue::FileDigester digester;
    support::LoadedDump kept;
    std::uintmax_t size = 0;
    std::string error;
    // With JSON a failed file still gives an object, holding its name and nulls; as text it gives
    // only the error line.
    if (!read_whole_file(name, kept, size, &digester, error)) {
        o.err = who + error + "\n";
        o.status = STATUS_FAILED;
        if (options.json)
            o.out = json_line(record_json(name, nullptr, nullptr));
        return o;
    }
    const catalogue::FileDigests digests = digester.finish();
    std::string why_none;
    // Having no fingerprints is not a failure: it gives a warning, the digests are still printed
    // and the status stays STATUS_CLEAN. The same holds for a directory file with a fault, which
    // is warned of and still listed.
    const std::optional<Fingerprints> fp = fingerprints_of(std::move(kept), why_none);
    if (!fp)
        o.err += who + "warning: " + why_none + "; only the file's digests\n";
    else if (fp->files)
        for (const catalogue::CatalogueFile& f : *fp->files)
            if (f.fault)
                o.err += who + "warning: file \"" + f.name + "\": " + *f.fault + "\n";
    // Points into `fp`, which therefore has to live until the record has been built.
    const Fingerprints* shown = fp ? &*fp : nullptr;
    o.out = options.json ? json_line(record_json(name, &digests, shown)) : record_text(name, digests, shown);
    o.status = STATUS_CLEAN;
    return o;
}

} // namespace

int run_hash(const Options& options, std::FILE* out, std::FILE* err)
{
    return run_in_order(
        options.dumps.size(), options.jobs, [&](std::size_t i) { return hash_one(options, i); }, out, err, true);
}

} // namespace gcrdump
