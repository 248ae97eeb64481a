// The analysis of a G64 image: the disk ID as the image's disk is read,
// one prepared revolution per full track through the analysis a dump's
// tracks get, a census of every half track's record, and the weighing.
#include "dumpreport/g64_analysis.hpp"

#include <cassert>

#include "gcr/g64_disk.hpp"

namespace dumpreport {

// The order matters: the disk ID must be in the report before any track is analysed, because
// sectors are decoded against it, and the weighing needs every track done. `work` is scratch that
// each step overwrites.
void analyse_g64(const gcr::G64Image& image, AnalysisWork& work, G64Report& report)
{
    // The check vanishes in a build with NDEBUG, so it is the caller who must pass only an image
    // whose header is ok.
    assert(image.header == gcr::G64HeaderStatus::ok);
    report = G64Report{};
    DiskReport& disk = report.disk;
    start_disk_report(disk);
    report.version = image.version;
    report.slot_count = image.slot_count;
    report.max_track_size = image.max_track_size;

    const gcr::FoundId found = gcr::g64_disk_id(image, work.track, work.census);
    disk.id = found.id;
    disk.id_source = found.source;

    // Slots the image does not have keep `exists` false and status empty, so the loops below pass
    // over their tracks.
    for (std::size_t k = 0; k < gcr::G64_TRACK_SLOTS && k < image.slots.size(); ++k) {
        const gcr::G64Slot& s = image.slots[k];
        G64SlotReport& sr = report.slot[k];
        sr.exists = true;
        sr.status = s.status;
        sr.speed = s.speed;
        sr.speed_status = gcr::g64_speed_status(image, s);
        sr.length = s.status == gcr::G64SlotStatus::present ? s.length : 0;
    }

    for (int t = gcr::FIRST_TRACK; t <= LAST_TRACK; ++t) {
        const G64SlotReport& sr = report.slot[gcr::g64_slot_of_track(t)];
        if (sr.status != gcr::G64SlotStatus::present)
            continue;
        TrackReport& tr = disk.track[static_cast<std::size_t>(t)];
        tr.present = true;
        tr.zone = sr.speed_status == gcr::G64SpeedStatus::zone ? static_cast<int>(sr.speed) : tr.standard_zone;
        // Set before the length test, so a track too long to decode still reports its revolution.
        tr.revolution = static_cast<int>(sr.length);
        if (gcr::prepare_g64_track(image, t, work.track) == gcr::G64TrackState::too_long) {
            tr.too_long = true;
            continue;
        }
        analyse_revolution(t, work, disk);
    }

    for (std::size_t k = 1; k < gcr::G64_TRACK_SLOTS && k < image.slots.size(); k += 2) {
        const gcr::G64Slot& s = image.slots[k];
        if (s.status != gcr::G64SlotStatus::present)
            continue;
        // Records are packed without gaps: with records in slots 1 and 5 only, they become entries
        // 0 and 1. The report's readers count in the same order to find them again.
        G64HalfTrackReport& hr = report.half_track[static_cast<std::size_t>(report.half_tracks++)];
        hr.slot = k;
        hr.decoded = gcr::g64_decodable(s);
        if (!hr.decoded)
            continue;
        gcr::prepare_revolution(s.revolution, work.track);
        gcr::census_revolution(work.track, work.census);
        hr.syncs = work.census.syncs;
        hr.headers_of = track_most_headers_name(work.census);
    }

    weigh_disk(disk);
}

} // namespace dumpreport
