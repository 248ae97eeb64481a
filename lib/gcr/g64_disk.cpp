// Reading a G64's disk: the ID from slot 34 or the tally, then each full
// track prepared once from its record and decoded.
#include "gcr/g64_disk.hpp"

#include <cassert>

#include "gcr/d64_format.hpp"

namespace gcr {

// Reads a disk from the full-track slots of an image. decode_g64_disk settles the disk ID first,
// from track 18 or else from a tally over the full tracks, because the sector decoding takes that
// ID as input. It then prepares and decodes tracks 1 to 40 in turn. One PreparedTrack serves all
// these steps, so its contents belong to the track prepared last.
FullTrackRevolutions g64_full_track_revolutions(const G64Image& image)
{
    FullTrackRevolutions out;
    for (int t = FIRST_TRACK; t <= LAST_TRACK; ++t) {
        const G64Slot* slot = g64_track_slot(image, t);
        if (slot != nullptr && slot->status == G64SlotStatus::present)
            out[static_cast<std::size_t>(t - FIRST_TRACK)] = slot->revolution;
    }
    return out;
}

G64TrackState prepare_g64_track(const G64Image& image, int track, PreparedTrack& prepared)
{
    const G64Slot* slot = g64_track_slot(image, track);
    if (slot != nullptr && g64_decodable(*slot)) {
        prepare_revolution(slot->revolution, prepared);
        return G64TrackState::decoded;
    }
    // An empty revolution replaces the previous track's data, so a caller may decode whatever
    // state is returned.
    prepare_revolution({}, prepared);
    return slot != nullptr && slot->status == G64SlotStatus::present ? G64TrackState::too_long
                                                                    : G64TrackState::absent;
}

FoundId g64_disk_id(const G64Image& image, PreparedTrack& prepared, Census& census)
{
    FoundId found;
    if (prepare_g64_track(image, DIRECTORY_TRACK, prepared) == G64TrackState::decoded &&
        scan_disk_id(std::span<const std::uint8_t>(prepared.copies.data(), 2 * prepared.length), found.id) != 0) {
        found.source = IdSource::track18;
        return found;
    }
    IdTally tally;
    for (int t = FIRST_TRACK; t <= LAST_TRACK; ++t) {
        if (prepare_g64_track(image, t, prepared) != G64TrackState::decoded)
            continue;
        // The tally reads the census, so it must be retaken for each track first.
        census_revolution(prepared, census);
        tally.add_sound_headers(census);
    }
    // Without a majority, found keeps its default source.
    if (const auto most = tally.most())
        found = {*most, IdSource::majority};
    return found;
}

int G64Disk::tracks() const
{
    return d64_tracks_in_use(extended);
}

void decode_g64_disk(const G64Image& image, G64Disk& disk, PreparedTrack& prepared, Census& census)
{
    disk.id = g64_disk_id(image, prepared, census);
    // The loop only ever sets this to true, so a reused disk needs the reset.
    disk.extended = false;
    for (int t = FIRST_TRACK; t <= HIGHEST_DECODED_TRACK; ++t) {
        const auto i = static_cast<std::size_t>(t);
        disk.state[i] = prepare_g64_track(image, t, prepared);
        if (t > STANDARD_TRACKS && holds_own_header(prepared, t, census))
            disk.extended = true;
        decode_track_sectors(prepared, t, disk.id.id, disk.track[i]);
    }
}

} // namespace gcr
