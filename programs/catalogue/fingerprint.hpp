// The fingerprints of a disk that do not depend on who wrote its image:
// `sectors`, the SHA-256 of its sector data, and `tracks` and `gcr`, the
// SHA-256 of each full track's revolution from a canonical start and of
// all 42 of those together.
//
// `sectors` is equal for a D64, a G64 and a dump of one disk whenever
// every sector decodes: 256 bytes a sector in D64 order over the tracks
// the image holds (a D64) or a D64 of the disk keeps (a decoded G64 or
// dump), error bytes left out. `tracks` is equal for images that hold the
// same revolutions up to rotation: each revolution is hashed from its
// least rotation (gcr::least_rotation), so where a writer began it does
// not count.
#pragma once

#include <array>
#include <optional>
#include <span>

#include "catalogue/digest.hpp"
#include "gcr/d64_image.hpp"
#include "gcr/geometry.hpp"
#include "gcr/revolution.hpp"
#include "gcr/sector.hpp"

namespace catalogue {

// The sectors of a D64: the whole sectors the file holds of its layout.
Sha256 d64_sectors_digest(const gcr::D64View& image);

// The sectors of a decoded disk's tracks 1 to tracks.size() (track 1
// first), or nothing when some sector's code is not 1.
std::optional<Sha256> decoded_sectors_digest(std::span<const gcr::TrackSectors> tracks);

struct TrackDigests {
    // Entry 0 is track 1; nothing for a track that is absent or holds no
    // sync mark (a filler).
    std::array<std::optional<Sha256>, gcr::LAST_TRACK> track;
    // The SHA-256 of the 42 digests in order, 32 zero bytes standing for
    // each track without one.
    Sha256 gcr{};
};

TrackDigests track_digests(const gcr::FullTrackRevolutions& revolutions);

} // namespace catalogue
