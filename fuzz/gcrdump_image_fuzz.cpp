// gcrdump's reading of images, in memory, on any input: what verify says
// of it, what hash lists beyond its digests, and the report info prints of
// a G64 image. Besides surviving: a file is checked exactly when it is no
// dump, as a G64 exactly when it has the signature; its fingerprints hold
// tracks exactly when it is a G64 or a dump, and then a digest for a track
// only where that track's revolution holds a sync mark; a G64 whose
// header is whole gets a report of status 0 or 1 whose JSON lists the 42
// tracks, and a table.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <nlohmann/json.hpp>

#include "dumpreport/g64_report.hpp"
#include "fingerprints.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/g64_reader.hpp"
#include "gcr/revolution.hpp"
#include "image_check.hpp"
#include "input_source.hpp"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

// The report written into memory; its text.
std::string report_of(const gcr::G64Image& image, bool json, int& status)
{
    char* data = nullptr;
    std::size_t size = 0;
    std::FILE* out = ::open_memstream(&data, &size);
    std::FILE* err = std::tmpfile();
    check(out != nullptr && err != nullptr);
    status = dumpreport::write_g64_report(image, "fuzz", {json, -1}, nullptr, "", out, err);
    std::fclose(out);
    std::fclose(err);
    std::string text(data, size);
    std::free(data);
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::span<const std::uint8_t> bytes(data, size);
    const gcrdump::FileKind kind = gcrdump::file_kind(bytes);

    const gcrdump::CheckedFile checked = gcrdump::check_file(bytes);
    check(checked.findings.has_value() == (kind != gcrdump::FileKind::dump));
    check(checked.type != nullptr);
    check(std::string(checked.type) == (kind == gcrdump::FileKind::g64    ? "G64"
                                        : kind == gcrdump::FileKind::dump ? "dump"
                                                                          : "D64"));
    if (checked.findings)
        for (const gcr::Finding& f : *checked.findings)
            check(!f.rule.empty() && !f.where.empty());

    support::LoadedDump file;
    file.bytes.assign(data, data + size);
    std::string why_none;
    const auto fp = gcrdump::fingerprints_of(std::move(file), why_none);
    check(fp.has_value() == why_none.empty());
    if (kind == gcrdump::FileKind::other)
        check(fp && !fp->tracks);
    if (fp && kind != gcrdump::FileKind::other) {
        check(fp->tracks.has_value());
        if (kind == gcrdump::FileKind::g64) {
            const auto revolutions = gcr::g64_full_track_revolutions(gcr::read_g64(bytes));
            for (std::size_t t = 0; t < revolutions.size(); ++t)
                check(fp->tracks->track[t].has_value() == (revolutions[t] && gcr::holds_sync_mark(*revolutions[t])));
        }
    }

    const gcr::G64Image image = gcr::read_g64(bytes);
    if (kind != gcrdump::FileKind::g64 || image.header != gcr::G64HeaderStatus::ok)
        return 0;
    int status = -1;
    const std::string json = report_of(image, true, status);
    check(status == dumpreport::STATUS_GOOD || status == dumpreport::STATUS_DAMAGED);
    const auto document = nlohmann::json::parse(json, nullptr, false);
    check(!document.is_discarded() && document["tracks"].size() == 42);
    int table_status = -1;
    check(report_of(image, false, table_status).starts_with("Image: fuzz\n") && table_status == status);
    return 0;
}
