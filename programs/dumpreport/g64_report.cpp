// The G64 image's report: the dump report's rows, notes and summary where
// they apply, with slots and speed entries in place of blocks and
// track-table pairs.
#include "dumpreport/g64_report.hpp"

#include <memory>

#include "dumpreport/report-internal.hpp"
#include "dumpreport/report.hpp"

namespace dumpreport {
namespace {

// Why a slot holds no record: "empty slot", "offset outside the file", ...,
// or "no slot" when the header counts fewer.
std::string absence(const G64SlotReport& slot)
{
    // A present slot gives its status text too, which the JSON relies on for its `status` key.
    return slot.exists ? gcr::g64_slot_status_text(slot.status) : "no slot";
}

// "1.5" for slot 1, "18" for slot 34.
std::string half_track_name(std::size_t slot)
{
    // The half-track number is twice the track number, plus one for the position between tracks: 3
    // gives "1.5", 36 gives "18".
    const int half_track = gcr::g64_half_track_of_slot(slot);
    return std::to_string(half_track / 2) + (half_track % 2 != 0 ? ".5" : "");
}

// The speed entry as a zone, "-" when it is a speed block or no zone.
std::string speed_text(const G64SlotReport& slot)
{
    return slot.speed_status == gcr::G64SpeedStatus::zone ? std::to_string(slot.speed) : "-";
}

// Puts an indented line under a row whose speed entry names no zone, where the speed column could
// show only "-". An entry that is a zone needs no note.
void write_speed_note(const G64SlotReport& slot, std::FILE* out)
{
    switch (slot.speed_status) {
    case gcr::G64SpeedStatus::zone: return;
    case gcr::G64SpeedStatus::speed_block:
        std::fprintf(out, "        speed entry %u: a speed block in place of a zone\n", slot.speed);
        return;
    case gcr::G64SpeedStatus::bad_speed_block: break;
    }
    // Reached only through the `break` of a bad speed block, as the other two cases return.
    std::fprintf(out, "        speed entry %u: neither a zone nor a speed block inside the file\n", slot.speed);
}

// Words the ID by where it was found. Even without a source the ID in the report is printed,
// because the sector codes in the table were worked out against it and mean nothing without it.
std::string id_line(const G64Report& report)
{
    const DiskReport& disk = report.disk;
    switch (disk.id_source) {
    case IdSource::track18:
        return id_text(disk.id) + format(", from track 18 (slot %zu)", gcr::g64_slot_of_track(gcr::DIRECTORY_TRACK));
    case IdSource::majority:
        return id_text(disk.id) + ", the ID most sound headers carry; track 18 holds no header of sector 0";
    case IdSource::none: break;
    }
    return "none; track 18 holds no header of sector 0, and no sound header carries one; sectors decoded against " +
           id_text(disk.id);
}

// A row takes one of four forms: no slot in the image, a slot without a record, a record too long
// to decode, or the full columns. The first two return early, so no speed note follows them.
void write_track_row(const G64Report& report, int t, std::FILE* out)
{
    const std::size_t k = gcr::g64_slot_of_track(t);
    const G64SlotReport& slot = report.slot[k];
    const TrackReport& tr = track_of(report.disk, t);
    if (!slot.exists) {
        std::fprintf(out, "%5d %4s  not present: no slot (the image has %zu)\n", t, "-", report.slot_count);
        return;
    }
    if (!tr.present) {
        std::fprintf(out, "%5d %4zu  not present: %s\n", t, k, absence(slot).c_str());
        return;
    }
    const std::string speed = speed_text(slot) + "/" + std::to_string(tr.standard_zone);
    std::fprintf(out, "%5d %4zu %5s ", t, k, speed.c_str());
    // Only the length and its share of the track's capacity are known here. The other columns
    // would show zeros that were never measured, so words stand in their place.
    if (tr.too_long)
        std::fprintf(out, " %5d %6s%%  not decoded: longer than %zu bytes\n", tr.revolution,
                     tenths_text(capacity_tenths(tr.revolution, gcr::track_capacity(t))).c_str(),
                     gcr::TRACK_BLOCK_SIZE);
    else {
        write_revolution_columns(t, tr, out);
        std::fputs("\n", out);
    }
    // Notes are lines of their own, so they come after the row's newline, which both branches
    // above have written.
    write_speed_note(slot, out);
    write_track_notes(tr, out);
}

// Walks the odd slots of the image and joins each present one with its entry in the packed
// `half_track` array. Empty slots get no row; one whose status is neither empty nor present gets a
// row giving that status.
void write_half_track_rows(const G64Report& report, std::FILE* out)
{
    std::fputs("\nHalf tracks (odd slots that hold a record or a broken one)\n", out);
    // Two counters, because the lists differ: `listed` counts rows, `decoded` counts present
    // records, including those too long to decode. With a record in slot 1, a broken slot 3 and a
    // record in slot 5, slot 5 is the third row but reads entry 1.
    int listed = 0, decoded = 0;
    for (std::size_t k = 1; k < gcr::G64_TRACK_SLOTS; k += 2) {
        const G64SlotReport& slot = report.slot[k];
        if (!slot.exists || slot.status == gcr::G64SlotStatus::empty)
            continue;
        // The column heading waits for the first row, so an image without half tracks shows "none"
        // alone.
        if (listed++ == 0)
            std::fputs("Slot  Half Speed  Revolution Syncs  Headers of\n", out);
        if (slot.status != gcr::G64SlotStatus::present) {
            std::fprintf(out, "%4zu %5s  not present: %s\n", k, half_track_name(k).c_str(), absence(slot).c_str());
            continue;
        }
        // The index may advance only for present slots, just as the analysis filled the array;
        // moving this above the status test would pair later slots with the wrong records.
        const G64HalfTrackReport& hr = report.half_track[static_cast<std::size_t>(decoded++)];
        std::fprintf(out, "%4zu %5s %5s %11zu ", k, half_track_name(k).c_str(), speed_text(slot).c_str(), slot.length);
        if (!hr.decoded)
            std::fprintf(out, "%5s  not decoded: longer than %zu bytes\n", "-", gcr::TRACK_BLOCK_SIZE);
        else if (hr.headers_of != 0)
            std::fprintf(out, "%5d  track %d\n", hr.syncs, hr.headers_of);
        else
            std::fprintf(out, "%5d  -\n", hr.syncs);
        write_speed_note(slot, out);
    }
    if (listed == 0)
        std::fputs("none\n", out);
}

// Shared by the table's summary and the JSON's, so both list the same tracks.
bool undecoded(const DiskReport& disk, int t)
{
    return track_of(disk, t).too_long;
}

// Keys are added in stages and the object ends where the facts end: a track without a slot has no
// `speed`, one without a record has no `decoded`, and one too long to decode has its length and
// percentage but no sync or sector keys. A reader of the JSON must test `present` and `decoded`
// before the rest.
Json track_json(const G64Report& report, int t)
{
    const std::size_t k = gcr::g64_slot_of_track(t);
    const G64SlotReport& slot = report.slot[k];
    const TrackReport& tr = track_of(report.disk, t);
    Json j;
    j["track"] = t;
    j["present"] = tr.present;
    j["standard_zone"] = tr.standard_zone;
    // Null rather than the computed number when the header counts fewer slots, since that slot is
    // not in the image.
    j["slot"] = slot.exists ? Json(k) : Json(nullptr);
    j["status"] = absence(slot);
    if (!slot.exists)
        return j;
    j["speed"] = slot.speed;
    // `speed` keeps the raw entry, while `zone` is null unless the entry names one. The standard
    // zone that the analysis falls back on is not shown as if the image had given it.
    j["zone"] = slot.speed_status == gcr::G64SpeedStatus::zone ? Json(slot.speed) : Json(nullptr);
    if (!tr.present)
        return j;
    j["decoded"] = !tr.too_long;
    if (!tr.too_long) {
        add_revolution_json(t, tr, j);
        return j;
    }
    j["revolution"] = tr.revolution;
    // The same figure as in the table, as both go through `capacity_tenths`: 9000 bytes against a
    // capacity of 7500 would be 1200 tenths of a per cent.
    j["capacity_percent"] = per_cent(capacity_tenths(tr.revolution, gcr::track_capacity(t)));
    return j;
}

// Lists the same slots as the table's half-track rows, by the same tests; a change to which slots
// count belongs in both.
Json half_tracks_json(const G64Report& report)
{
    auto list = Json::array();
    // Index into the packed `half_track` array, advanced once per present slot and not per listed
    // one.
    int decoded = 0;
    for (std::size_t k = 1; k < gcr::G64_TRACK_SLOTS; k += 2) {
        const G64SlotReport& slot = report.slot[k];
        if (!slot.exists || slot.status == gcr::G64SlotStatus::empty)
            continue;
        Json j = {{"slot", k},
                  {"half_track", gcr::g64_half_track_of_slot(k)},
                  {"status", absence(slot)},
                  {"speed", slot.speed},
                  {"zone", slot.speed_status == gcr::G64SpeedStatus::zone ? Json(slot.speed) : Json(nullptr)}};
        if (slot.status == gcr::G64SlotStatus::present) {
            const G64HalfTrackReport& hr = report.half_track[static_cast<std::size_t>(decoded++)];
            j["revolution"] = slot.length;
            j["decoded"] = hr.decoded;
            // Null means the syncs were not counted, which keeps a record too long to decode apart
            // from one counted with 0 syncs.
            j["syncs"] = hr.decoded ? Json(hr.syncs) : Json(nullptr);
            // Null covers two cases, a record not decoded and one whose headers name no track;
            // `decoded` tells them apart.
            j["headers_of_track"] = hr.decoded && hr.headers_of != 0 ? Json(hr.headers_of) : Json(nullptr);
        }
        list.push_back(j);
    }
    return list;
}

} // namespace

// The parts shared with a dump's report take only the `DiskReport` inside; what is particular to
// an image, its slots and speed entries, is written here.
void write_g64_table(const G64Report& report, const std::string& name, std::FILE* out)
{
    const DiskReport& disk = report.disk;
    std::fprintf(out, "Image: %s\n", terminal_text(name).c_str());
    std::fprintf(out, "G64: version %d, %zu slots, largest track %zu bytes\n", report.version, report.slot_count,
                 report.max_track_size);
    std::fprintf(out, "Disk ID: %s\n", id_line(report).c_str());
    write_id_agreement(disk, out);
    write_disk_name(disk, out);

    // Speed: the slot's speed entry / the track's standard zone.
    std::fputs("\nTrack Slot Speed    Revolution  Syncs Longest     Sectors\n"
               "             e/s  bytes of zone       stretch  exp found good\n",
               out);
    for (int t = 1; t <= LAST_TRACK; ++t)
        write_track_row(report, t, out);
    write_half_track_rows(report, out);

    write_summary_head(disk, "Tracks not present", out);
    std::fprintf(out, "Revolutions too long to decode (over %zu bytes): %s\n", gcr::TRACK_BLOCK_SIZE,
                 tracks_text([&](int t) { return undecoded(disk, t); }).c_str());
    write_image_type(disk, out);
}

// Key order is the order of assignment, so moving a line here moves the key in the output.
Json g64_report_json(const G64Report& report, const std::string& name)
{
    const DiskReport& disk = report.disk;
    Json j;
    j["image"] = name;
    j["type"] = "G64";
    j["g64"] = {{"version", report.version}, {"slots", report.slot_count}, {"max_track_size", report.max_track_size}};
    j["disk_id"] = disk_id_json(disk);
    // `name` is zero-terminated, so its data pointer can serve as a string; without a name the key
    // stays, as null.
    j["disk_name"] = disk.has_name ? Json(disk.name.data()) : Json(nullptr);
    auto tracks = Json::array();
    for (int t = 1; t <= LAST_TRACK; ++t)
        tracks.push_back(track_json(report, t));
    j["tracks"] = tracks;
    j["half_tracks"] = half_tracks_json(report);
    // A reference into `j`, so the keys added below land in the document. Adding a key to `j`
    // itself may move its values, so that must not happen while `summary` is still in use.
    Json& summary = j["summary"] = summary_head_json(disk);
    summary["undecoded_tracks"] = track_array([&](int t) { return undecoded(disk, t); });
    summary["image_type"] = disk.keeps_as_d64 ? "D64" : "G64";
    summary["image_type_reasons"] = image_type_reasons(disk);
    return j;
}

int write_g64_report(const gcr::G64Image& image, const std::string& name, const ReportFormat& format, std::FILE* map,
                     const std::string& map_name, std::FILE* out, std::FILE* err)
{
    // Both structures hold whole-disk arrays or track buffers, so they live on the heap and are
    // freed on return.
    const auto work = std::make_unique<AnalysisWork>();
    const auto report = std::make_unique<G64Report>();
    analyse_g64(image, *work, *report);
    if (format.json)
        write_json(g64_report_json(*report, name), format, out);
    else
        write_g64_table(*report, name, out);
    // Only bad sectors on tracks 1 to 35, or such tracks not present, make the status damaged. An
    // image with other losses, such as foreign headers, is advised as G64 yet still gives the good
    // status.
    return deliver_report(report->disk, name, G64_MAP_WORDS, !loses(report->disk, Loss::bad_sectors), map, map_name,
                          out, err);
}

} // namespace dumpreport
