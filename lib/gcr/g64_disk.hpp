// The disk a G64 image holds, as the converters read a disk: its full
// tracks' revolutions, its disk ID, whether it uses tracks 36 to 40, and
// every sector of tracks 1 to 40 decoded against that ID.
//
// A full-track record is a revolution already, so it is prepared as it
// is (prepare_revolution) and decoded exactly as a revolution measured in
// a dump; a record longer than TRACK_BLOCK_SIZE bytes is not decoded, and
// a track without a usable record decodes as an unformatted one (every
// sector no_sync, the blank data block), as a dump's missing track does.
//
// The disk ID is the one of the first header of track 18 sector 0 in slot
// 34's revolution laid twice back to back (so that a header across the
// wrap is found), else the one most sound headers of the full tracks
// carry, else 00 00 from nowhere.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "gcr/census.hpp"
#include "gcr/g64_reader.hpp"
#include "gcr/geometry.hpp"
#include "gcr/id_tally.hpp"
#include "gcr/revolution.hpp"
#include "gcr/sector.hpp"
#include "gcr/track.hpp"

namespace gcr {

// The revolution of each full track 1 to 42 whose slot holds a present
// record, of any length; nothing for the others.
FullTrackRevolutions g64_full_track_revolutions(const G64Image& image);

// How a full track of the image was decoded.
enum class G64TrackState {
    decoded,  // its record was prepared and decoded
    absent,   // no slot, or a slot without a present record
    too_long, // a record longer than TRACK_BLOCK_SIZE bytes: not decoded
};

// Prepares the revolution of full track `track` into `prepared`: the
// record when it can be decoded, else an empty revolution; says which.
// REQUIRES: track >= FIRST_TRACK.
G64TrackState prepare_g64_track(const G64Image& image, int track, PreparedTrack& prepared);

// The disk ID: track 18's sector 0 header in slot 34 laid twice, else the
// majority of the sound headers of the decodable full tracks 1 to 42.
// `prepared` and `census` are work space.
FoundId g64_disk_id(const G64Image& image, PreparedTrack& prepared, Census& census);

// The disk read from a G64 image. About 220 KB: keep it off the stack.
struct G64Disk {
    FoundId id;
    // Some track from 36 to 40 holds a sound header of its own
    // (holds_own_header): a D64 of the disk keeps 40 tracks.
    bool extended = false;
    // Tracks 1 to 40, indexed by the track number (entry 0 unused).
    std::array<G64TrackState, HIGHEST_DECODED_TRACK + 1> state{};
    std::array<TrackSectors, HIGHEST_DECODED_TRACK + 1> track;

    // The tracks a D64 of the disk keeps: 35, or 40 when extended.
    int tracks() const;
};

// Settles the disk ID, then prepares tracks 1 to 40 one by one and decodes
// every sector of each against it. `prepared` and `census` are work space.
void decode_g64_disk(const G64Image& image, G64Disk& disk, PreparedTrack& prepared, Census& census);

} // namespace gcr
