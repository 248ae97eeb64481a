// The G64 checks, rule by rule over the reader's view and the decoded disk.
#include "gcr/g64_check.hpp"

#include <memory>

#include "gcr/census.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/geometry.hpp"
#include "gcr/track.hpp"

namespace gcr {
namespace {

using std::to_string;

// Turns a parsed image into a list of findings, the plain field checks first and the full decode
// last. check_g64 applies the header rules and stops there unless the header status is ok, since
// slots are filled only then. The slot, shared-record and long-track passes read what the reader
// stored; the sector pass needs the disk decoded beforehand. The helpers append to one vector, so
// the order of the calls is the order of the report. The flag that ends a finding is true for a
// broken format rule and false for a note.
void header_findings(const G64Image& image, Findings& out)
{
    const std::size_t size = image.bytes.size();
    // With a short header the fields keep their defaults, so going on would report a wrong
    // signature and a slot count of 0 that were never read.
    if (image.header == G64HeaderStatus::short_header) {
        out.push_back({"header cut short", "file: " + to_string(size) + " bytes", true});
        return;
    }
    if (!image.signature)
        out.push_back({"signature is not GCR-1541", "header", true});
    if (image.version != G64_VERSION)
        out.push_back({"version is not 0", "header: version " + to_string(image.version), true});
    // A count of 169 to 255 is reported but does not end the checks: when its tables fit in the
    // file the header status is still ok and the slots are checked too.
    if (image.slot_count < 1 || image.slot_count > G64_MAX_SLOTS)
        out.push_back({"slot count not 1 to 168", "header: " + to_string(image.slot_count) + " slots", true});
    if (image.header == G64HeaderStatus::tables_past_end)
        out.push_back({"tables run past the end of the file",
                       "header: " + to_string(image.slot_count) + " slots need " + to_string(image.tables_end) +
                           " bytes, file " + to_string(size),
                       true});
}

void slot_findings(const G64Image& image, Findings& out)
{
    const std::string file = ", file " + to_string(image.bytes.size()) + " bytes";
    for (std::size_t k = 0; k < image.slots.size(); ++k) {
        const G64Slot& slot = image.slots[k];
        const std::string name = g64_slot_name(k) + ": ";
        const std::string offset = "offset " + to_string(slot.offset);
        const std::string length = "length " + to_string(slot.length);
        switch (slot.status) {
        case G64SlotStatus::present:
        case G64SlotStatus::empty: break;
        // The reader gives these two statuses before it has a length, so the finding shows the
        // offset against the file size instead.
        case G64SlotStatus::offset_outside_file:
        case G64SlotStatus::length_past_end:
            out.push_back({g64_slot_status_text(slot.status), name + offset + file, true});
            break;
        case G64SlotStatus::offset_into_tables:
            out.push_back({g64_slot_status_text(slot.status),
                           name + offset + ", tables end at " + to_string(image.tables_end), true});
            break;
        case G64SlotStatus::length_zero:
            out.push_back({g64_slot_status_text(slot.status), name + offset, true});
            break;
        case G64SlotStatus::length_above_maximum:
            out.push_back({g64_slot_status_text(slot.status),
                           name + length + ", maximum " + to_string(image.max_track_size), true});
            break;
        case G64SlotStatus::record_past_end:
            out.push_back({g64_slot_status_text(slot.status), name + offset + ", " + length + file, true});
            break;
        }
        // This second switch runs whatever the record's status was, so an empty slot with a bad
        // speed entry is still reported, and one slot can give two findings.
        switch (g64_speed_status(image, slot)) {
        case G64SpeedStatus::zone: break;
        case G64SpeedStatus::speed_block:
            out.push_back({"speed block in place of a zone (some readers refuse the image)",
                           name + "speed entry " + to_string(slot.speed), false});
            break;
        case G64SpeedStatus::bad_speed_block:
            out.push_back({"speed entry above 3 is no speed block inside the file past the tables",
                           name + "speed entry " + to_string(slot.speed) + file, true});
            break;
        }
    }
}

void shared_record_findings(const G64Image& image, Findings& out)
{
    const auto& slots = image.slots;
    for (std::size_t b = 0; b < slots.size(); ++b) {
        if (slots[b].status != G64SlotStatus::present)
            continue;
        // Each slot against the first one with its record.
        for (std::size_t a = 0; a < b; ++a)
            if (slots[a].status == G64SlotStatus::present && slots[a].offset == slots[b].offset) {
                out.push_back({"slots share one record", g64_slot_name(a) + " and " + g64_slot_name(b), false});
                break;
            }
    }
}

void long_track_findings(const G64Image& image, Findings& out)
{
    for (int t = FIRST_TRACK; t <= LAST_TRACK; ++t) {
        const G64Slot* slot = g64_track_slot(image, t);
        if (slot == nullptr || slot->status != G64SlotStatus::present)
            continue;
        const auto capacity = static_cast<std::size_t>(track_capacity(t));
        // Both sides are scaled by 100 to stay in whole numbers. For a capacity of 7000 bytes, a
        // length of 7210 passes (721000 on both sides) and 7211 is reported.
        if (slot->length * 100 > capacity * (100 + G64_LONG_TRACK_PERCENT))
            out.push_back({"revolution over 3% longer than its zone holds",
                           "track " + to_string(t) + ": " + to_string(slot->length) + " bytes, zone " +
                               to_string(standard_zone(t)) + " holds " + to_string(capacity),
                           false});
    }
}

std::string code_text(SectorErrorCode code)
{
    return "code " + to_string(static_cast<int>(code)) + " (" + sector_error_name(code) + ")";
}

void sector_findings(const G64Image& image, const G64Disk& disk, Findings& out)
{
    for (int t = FIRST_TRACK; t <= disk.tracks(); ++t) {
        const auto i = static_cast<std::size_t>(t);
        const std::string track = "track " + to_string(t);
        // The state too_long is set only for a present slot, so the slot pointer used below cannot
        // be null.
        if (disk.state[i] == G64TrackState::too_long) {
            out.push_back({"revolution longer than 8192 bytes not decoded",
                           track + ": " + to_string(g64_track_slot(image, t)->length) + " bytes", false});
            continue;
        }
        // An absent track is not skipped: it was decoded from an empty revolution, so its sectors
        // show up here with their error codes.
        const TrackSectors& sectors = disk.track[i];
        // Each pass handles one run of equal codes and then jumps past it. If only sectors 2 to 4
        // share an error code, s goes 0, 2, 5 and the track gives a single finding.
        for (int s = 0; s < sectors.count;) {
            const SectorErrorCode code = sectors.decode[static_cast<std::size_t>(s)].code;
            int last = s;
            while (last + 1 < sectors.count && sectors.decode[static_cast<std::size_t>(last + 1)].code == code)
                ++last;
            if (code != SectorErrorCode::sector_ok) {
                const std::string which = last == s ? " sector " + to_string(s)
                                                    : " sectors " + to_string(s) + " to " + to_string(last);
                out.push_back({"sector with an error code", track + which + ": " + code_text(code), false});
            }
            s = last + 1;
        }
    }
}

} // namespace

std::string g64_slot_name(std::size_t slot)
{
    // Halving drops the remainder, so an odd half track gets .5 appended: slot 1 is half track 3,
    // and 3 / 2 = 1 becomes track 1.5.
    const int half_track = g64_half_track_of_slot(slot);
    return "slot " + to_string(slot) + " (track " + to_string(half_track / 2) + (half_track % 2 != 0 ? ".5" : "") +
           ")";
}

Findings check_g64(const G64Image& image)
{
    Findings out;
    header_findings(image, out);
    // Tables that run past the end also return here. Without slots each track would count as
    // absent, and the sector pass would report errors for a disk that was never read.
    if (image.header != G64HeaderStatus::ok)
        return out;
    slot_findings(image, out);
    shared_record_findings(image, out);
    long_track_findings(image, out);

    // These go on the heap because the disk alone is about 220 KB; the other two are work space
    // reused for each track.
    const auto prepared = std::make_unique<PreparedTrack>();
    const auto census = std::make_unique<Census>();
    const auto disk = std::make_unique<G64Disk>();
    decode_g64_disk(image, *disk, *prepared, *census);
    sector_findings(image, *disk, out);
    return out;
}

} // namespace gcr
