// The pieces of the report that a dump's and a G64 image's reports share:
// lists of tracks, the columns and notes of a track's row, the lines on
// the disk ID and name, the summary's common lines and their JSON. Inside
// the report module only.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "dumpreport/analysis.hpp"
#include "dumpreport/dumpreport.hpp"
#include "dumpreport/map.hpp"
#include "dumpreport/utf8.hpp"

namespace dumpreport {

using Json = nlohmann::ordered_json;

std::string format(const char* fmt, auto... values)
{
    std::array<char, 256> buffer{};
    std::snprintf(buffer.data(), buffer.size(), fmt, values...);
    return buffer.data();
}

inline const TrackReport& track_of(const DiskReport& report, int t)
{
    return report.track[static_cast<std::size_t>(t)];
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

// "track 3", "tracks 3, 9", "tracks 9-11"; "none" for no track.
template <typename Pick>
std::string tracks_text(Pick pick)
{
    int count = 0;
    for (int t = 1; t <= LAST_TRACK; ++t)
        count += pick(t) ? 1 : 0;
    if (count == 0)
        return "none";
    return (count == 1 ? "track " : "tracks ") + track_list(pick);
}

template <typename Pick>
Json track_array(Pick pick)
{
    auto list = Json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        if (pick(t))
            list.push_back(t);
    return list;
}

// A track present but without a revolution or a header block in it (a
// record too long to decode is not known to be either).
bool unformatted(const DiskReport& report, int t);
bool missing(const DiskReport& report, int t);
// A revolution longer than the classic G64 record keeps.
bool too_long(const DiskReport& report, int t);

std::string tenths_text(int tenths);
// The same figure as a JSON number.
double per_cent(int tenths);

// The columns of a track's row from its revolution to its sectors:
// revolution length and per cent of the zone, syncs, longest stretch,
// sectors expected, found and good ("-" for tracks not decoded).
void write_revolution_columns(int t, const TrackReport& tr, std::FILE* out);
// The lines under a track's row: unformatted, the sectors that are not
// good, foreign headers.
void write_track_notes(const TrackReport& tr, std::FILE* out);

// The line on how many sound headers carry the disk ID, and the disk name's.
void write_id_agreement(const DiskReport& report, std::FILE* out);
void write_disk_name(const DiskReport& report, std::FILE* out);

// The summary's first lines: good sectors, the tracks `missing_label`
// ("Tracks not in the dump"), unformatted tracks, long revolutions, and
// the revolution ratios.
void write_summary_head(const DiskReport& report, const char* missing_label, std::FILE* out);
// Its last: the image type that keeps everything, with each reason for a G64.
void write_image_type(const DiskReport& report, std::FILE* out);

// A track's JSON fields from `formatted` to `foreign_headers`, as its row shows them.
void add_revolution_json(int t, const TrackReport& tr, Json& j);
// The disk ID's fields that every report gives: bytes, hex, source and the
// headers carrying another ID.
Json disk_id_json(const DiskReport& report);
// The summary's fields that every report gives, from `good_sectors` to `revolution_ratio`.
Json summary_head_json(const DiskReport& report);
// Each thing a D64 of the disk would lose, as a short text.
std::vector<std::string> image_type_reasons(const DiskReport& report);

// The JSON document of a report in `format`, as one line or indented.
void write_json(const Json& document, const ReportFormat& format, std::FILE* out);

// Once a report is printed on `out`: checks that it reached it (else
// REPORT_LOST on `err`), draws the map of `disk` for the input `name` with
// `words` into `map` when there is one (closed here), and gives the
// status: STATUS_GOOD when `good`, else STATUS_DAMAGED; STATUS_FAILED when
// the report or the map was lost.
int deliver_report(const DiskReport& disk, const std::string& name, const MapWords& words, bool good, std::FILE* map,
                   const std::string& map_name, std::FILE* out, std::FILE* err);

} // namespace dumpreport
