#include "dumpreport/report.hpp"

#include <array>

#include "dumpreport/utf8.hpp"
#include "gcr/g64_format.hpp"

namespace dumpreport {
namespace {

constexpr int TENTHS_PER_UNIT = 10;
constexpr int PER_CENT_TENTHS = 1000;
// Characters a terminal takes as controls: C0, DEL and C1.
constexpr char32_t C0_END = 0x20, DELETE = 0x7F, C1_FIRST = 0x80, C1_LAST = 0x9F;

std::string format(const char* fmt, auto... values)
{
    std::array<char, 256> buffer{};
    std::snprintf(buffer.data(), buffer.size(), fmt, values...);
    return buffer.data();
}

const TrackReport& track_of(const DiskReport& report, int t)
{
    return report.track[static_cast<std::size_t>(t)];
}

// The text as it may reach a terminal: its controls (C0, DEL, C1) and
// every byte of malformed UTF-8 as \xHH of their bytes, the rest as it is.
std::string terminal_text(const std::string& text)
{
    return rewrite_utf8(text, [](const Utf8Piece& piece, std::string& out) {
        const char32_t c = piece.code_point;
        if (piece.valid && !(c < C0_END || c == DELETE || (c >= C1_FIRST && c <= C1_LAST))) {
            out += piece.bytes;
            return;
        }
        for (const char b : piece.bytes)
            out += format("\\x%02x", static_cast<unsigned>(static_cast<unsigned char>(b)));
    });
}

// "3, 5, 9-11" for the tracks for which `pick` holds; "none" for no track.
template <typename Pick>
std::string track_list(Pick pick)
{
    std::string list;
    for (int t = 1; t <= LAST_TRACK; ++t) {
        if (!pick(t))
            continue;
        int last = t;
        while (last < LAST_TRACK && pick(last + 1))
            ++last;
        if (!list.empty())
            list += ", ";
        list += last == t ? format("%d", t) : format("%d-%d", t, last);
        t = last;
    }
    return list.empty() ? "none" : list;
}

template <typename Pick>
nlohmann::ordered_json track_array(Pick pick)
{
    auto list = nlohmann::ordered_json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        if (pick(t))
            list.push_back(t);
    return list;
}

bool unformatted(const DiskReport& report, int t)
{
    return track_of(report, t).present && !track_of(report, t).formatted;
}
bool missing(const DiskReport& report, int t)
{
    return !track_of(report, t).present;
}
bool too_long(const DiskReport& report, int t)
{
    return track_of(report, t).revolution > static_cast<int>(gcr::G64_MAX_TRACK_SIZE);
}
bool missing_d64_track(const DiskReport& report)
{
    for (int t = 1; t <= D64_LAST_TRACK; ++t)
        if (missing(report, t))
            return true;
    return false;
}

std::string tenths_text(int tenths)
{
    return format("%d.%d", tenths / TENTHS_PER_UNIT, tenths % TENTHS_PER_UNIT);
}

int code_value(SectorErrorCode code)
{
    return static_cast<int>(code);
}

// The sectors that are not good, runs of one code as one range:
// "sectors 0-20: 3 no sync; sector 5: 11 ID mismatch".
std::string bad_sector_text(const TrackReport& tr)
{
    std::string text;
    for (int s = 0; s < tr.sectors; ++s) {
        const SectorErrorCode code = tr.code[static_cast<std::size_t>(s)];
        if (code == SectorErrorCode::sector_ok)
            continue;
        int last = s;
        while (last + 1 < tr.sectors && tr.code[static_cast<std::size_t>(last + 1)] == code)
            ++last;
        if (!text.empty())
            text += "; ";
        text += last == s ? format("sector %d", s) : format("sectors %d-%d", s, last);
        text += format(": %d %s", code_value(code), sector_error_name(code));
        s = last;
    }
    return text;
}

std::string foreign_text(const TrackReport& tr)
{
    std::string text;
    const int listed = std::min(tr.foreign, MAX_LISTED_FOREIGN);
    for (int i = 0; i < listed; ++i) {
        const ForeignHeader& f = tr.foreign_listed[static_cast<std::size_t>(i)];
        if (!text.empty())
            text += ", ";
        text += format("%d/%d", f.track, f.sector);
    }
    if (tr.foreign > listed)
        text += format(" and %d more", tr.foreign - listed);
    return text;
}

void write_track_row(int t, const TrackReport& tr, std::FILE* out)
{
    if (!tr.present) {
        std::fprintf(out, "%5d  not in the dump\n", t);
        return;
    }
    std::fprintf(out, "%5d %5d %4d  %d/%d ", t, tr.block, tr.half_track, tr.zone, tr.standard_zone);
    if (tr.revolution != 0)
        std::fprintf(out, " %5d %6s%%", tr.revolution,
                     tenths_text(capacity_tenths(tr.revolution, gcr::track_capacity(t))).c_str());
    else
        std::fprintf(out, " %5s %7s", "none", "-");
    std::fprintf(out, " %5d %7d ", tr.syncs, tr.longest_stretch);
    if (tr.decoded)
        std::fprintf(out, " %3d %5d %4d ", tr.sectors, tr.found, tr.good);
    else
        std::fprintf(out, " %3s %5s %4s ", "-", "-", "-");
    std::fprintf(out, " %6d %6d\n", tr.past.differ, tr.past.compared);

    if (!tr.formatted)
        std::fprintf(out, "        unformatted: %s\n",
                     tr.revolution == 0 ? "no revolution found" : "no header block in the revolution");
    const std::string bad = tr.decoded ? bad_sector_text(tr) : "";
    if (!bad.empty())
        std::fprintf(out, "        %s\n", bad.c_str());
    if (tr.foreign != 0)
        std::fprintf(out, "        foreign headers (track/sector): %s\n", foreign_text(tr).c_str());
}

void write_block_row(const BlockReport& b, std::FILE* out)
{
    std::fprintf(out, "%5d %4d %4d ", b.block, b.half_track, b.zone);
    if (b.revolution != 0)
        std::fprintf(out, " %10d", b.revolution);
    else
        std::fprintf(out, " %10s", "none");
    std::fprintf(out, " %5d %-11s", b.syncs, b.syncs_in_revolution ? "revolution" : "block");
    if (b.headers_of != 0)
        std::fprintf(out, " track %d\n", b.headers_of);
    else
        std::fprintf(out, " -\n");
}

std::string id_line(const DiskReport& report)
{
    switch (report.id_source) {
    case IdSource::track18:
        return id_text(report.id) + ", from track 18";
    case IdSource::majority:
        return "none on track 18; sectors decoded against " + id_text(report.id) + ", the ID most headers carry";
    case IdSource::none:
        break;
    }
    return "none on track 18, and no header carries one; sectors decoded against " + id_text(report.id);
}

std::string id_source_name(IdSource source)
{
    switch (source) {
    case IdSource::track18: return "track 18";
    case IdSource::majority: return "majority of headers";
    case IdSource::none: break;
    }
    return "none";
}

nlohmann::ordered_json track_json(int t, const TrackReport& tr)
{
    nlohmann::ordered_json j;
    j["track"] = t;
    j["present"] = tr.present;
    j["standard_zone"] = tr.standard_zone;
    if (!tr.present)
        return j;
    j["block"] = tr.block;
    j["half_track"] = tr.half_track;
    j["zone"] = tr.zone;
    j["formatted"] = tr.formatted;
    if (tr.revolution != 0) {
        j["revolution"] = tr.revolution;
        j["capacity_percent"] =
            static_cast<double>(capacity_tenths(tr.revolution, gcr::track_capacity(t))) / TENTHS_PER_UNIT;
    } else {
        j["revolution"] = nullptr;
        j["capacity_percent"] = nullptr;
    }
    j["syncs"] = tr.syncs;
    j["longest_stretch"] = tr.longest_stretch;
    if (tr.decoded) {
        j["sectors"] = {{"expected", tr.sectors}, {"found", tr.found}, {"good", tr.good}};
        auto codes = nlohmann::ordered_json::array();
        auto bad = nlohmann::ordered_json::array();
        for (int s = 0; s < tr.sectors; ++s) {
            const SectorErrorCode code = tr.code[static_cast<std::size_t>(s)];
            codes.push_back(code_value(code));
            if (code != SectorErrorCode::sector_ok)
                bad.push_back({{"sector", s}, {"code", code_value(code)}, {"name", sector_error_name(code)}});
        }
        j["codes"] = codes;
        j["bad_sectors"] = bad;
    } else {
        j["sectors"] = nullptr;
        j["codes"] = nullptr;
        j["bad_sectors"] = nullptr;
    }
    auto foreign = nlohmann::ordered_json::array();
    for (int i = 0; i < std::min(tr.foreign, MAX_LISTED_FOREIGN); ++i) {
        const ForeignHeader& f = tr.foreign_listed[static_cast<std::size_t>(i)];
        foreign.push_back({{"track", f.track}, {"sector", f.sector}});
    }
    j["foreign_headers"] = {{"count", tr.foreign}, {"listed", foreign}};
    j["past_cycle"] = {{"compared", tr.past.compared}, {"differ", tr.past.differ}};
    return j;
}

nlohmann::ordered_json block_json(const BlockReport& b)
{
    nlohmann::ordered_json j;
    j["block"] = b.block;
    j["half_track"] = b.half_track;
    j["zone"] = b.zone;
    j["revolution"] = b.revolution != 0 ? nlohmann::ordered_json(b.revolution) : nlohmann::ordered_json(nullptr);
    j["syncs"] = b.syncs;
    j["syncs_counted_in"] = b.syncs_in_revolution ? "revolution" : "block";
    j["headers_of_track"] = b.headers_of != 0 ? nlohmann::ordered_json(b.headers_of) : nlohmann::ordered_json(nullptr);
    return j;
}

} // namespace

int capacity_tenths(int revolution, int capacity)
{
    return (revolution * PER_CENT_TENTHS + capacity / 2) / capacity;
}

std::string id_text(const DiskId& id)
{
    return format("%02x %02x", id[0], id[1]);
}

void write_table(const DiskReport& report, const std::string& dump_name, std::FILE* out)
{
    std::fprintf(out, "Dump: %s\n", terminal_text(dump_name).c_str());
    std::fprintf(out, "Disk ID: %s\n", id_line(report).c_str());
    if (report.id_source == IdSource::none)
        std::fputs("No sound header block on the disk.\n", out);
    else if (report.headers_other_id == 0)
        std::fputs("Every header carries this ID.\n", out);
    else
        std::fprintf(out, "%d headers carry another ID, on tracks %s.\n", report.headers_other_id,
                     track_list([&](int t) { return report.other_id_on[static_cast<std::size_t>(t)]; }).c_str());
    if (report.has_name)
        std::fprintf(out, "Disk name: \"%s\"\n", report.name.data());
    else
        std::fputs("Disk name: none (track 18 sector 0 does not decode)\n", out);

    // Zone: the block's density zone / the track's standard zone.
    std::fputs("\nTrack Block Half Zone    Revolution  Syncs Longest     Sectors        Past cycle\n"
               "                  b/s  bytes of zone       stretch  exp found good  differ     of\n",
               out);
    for (int t = 1; t <= LAST_TRACK; ++t)
        write_track_row(t, track_of(report, t), out);

    std::fputs("\nOther blocks (half tracks the walk passed over, blocks past the last track)\n", out);
    if (report.blocks == 0) {
        std::fputs("none\n", out);
    } else {
        std::fputs("Block Half Zone  Revolution Syncs counted in  Headers of\n", out);
        for (int i = 0; i < report.blocks; ++i)
            write_block_row(report.other[static_cast<std::size_t>(i)], out);
    }

    std::fputs("\nSummary\n", out);
    std::fprintf(out, "Good sectors: %d of %d\n", report.good_sectors, report.total_sectors);
    std::fprintf(out, "Tracks not in the dump: %s\n", track_list([&](int t) { return missing(report, t); }).c_str());
    std::fprintf(out, "Unformatted tracks: %s\n", track_list([&](int t) { return unformatted(report, t); }).c_str());
    std::fprintf(out, "Revolutions longer than %d bytes: %s\n", static_cast<int>(gcr::G64_MAX_TRACK_SIZE),
                 track_list([&](int t) { return too_long(report, t); }).c_str());
    std::fprintf(out, "Image type that keeps everything: %s\n", report.keeps_as_d64 ? "D64" : "G64");
}

nlohmann::ordered_json report_json(const DiskReport& report, const std::string& dump_name)
{
    nlohmann::ordered_json j;
    j["dump"] = dump_name;
    j["disk_id"] = {
        {"bytes", {report.id[0], report.id[1]}},
        {"hex", id_text(report.id)},
        {"source", id_source_name(report.id_source)},
        {"headers_with_other_id", report.headers_other_id},
        {"tracks_with_other_id", track_array([&](int t) { return report.other_id_on[static_cast<std::size_t>(t)]; })},
    };
    j["disk_name"] = report.has_name ? nlohmann::ordered_json(report.name.data()) : nlohmann::ordered_json(nullptr);
    auto tracks = nlohmann::ordered_json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        tracks.push_back(track_json(t, track_of(report, t)));
    j["tracks"] = tracks;
    auto blocks = nlohmann::ordered_json::array();
    for (int i = 0; i < report.blocks; ++i)
        blocks.push_back(block_json(report.other[static_cast<std::size_t>(i)]));
    j["other_blocks"] = blocks;
    j["summary"] = {
        {"good_sectors", report.good_sectors},
        {"sectors", report.total_sectors},
        {"missing_tracks", track_array([&](int t) { return missing(report, t); })},
        {"unformatted_tracks", track_array([&](int t) { return unformatted(report, t); })},
        {"long_tracks", track_array([&](int t) { return too_long(report, t); })},
        {"image_type", report.keeps_as_d64 ? "D64" : "G64"},
        {"d64_tracks_complete", !missing_d64_track(report)},
    };
    return j;
}

} // namespace dumpreport
