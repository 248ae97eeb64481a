// Hashing sectors in D64 order and revolutions from their least rotation.
#include "catalogue/fingerprint.hpp"

namespace catalogue {

// Cutting at the layout's sector count leaves out any error bytes behind the data; the image must
// hold at least that many bytes.
Sha256 d64_sectors_digest(const gcr::D64View& image)
{
    return sha256(image.bytes.first(image.layout.sectors * gcr::D64_SECTOR_SIZE));
}

std::optional<Sha256> decoded_sectors_digest(std::span<const gcr::TrackSectors> tracks)
{
    Sha256Builder digest;
    for (const gcr::TrackSectors& track : tracks)
        for (int s = 0; s < track.count; ++s) {
            const auto i = static_cast<std::size_t>(s);
            // One bad sector voids the whole digest, since a partial one could pass for that of
            // another disk.
            if (track.decode[i].code != gcr::SectorErrorCode::sector_ok)
                return std::nullopt;
            digest.update(track.data[i]);
        }
    return digest.finish();
}

TrackDigests track_digests(const gcr::FullTrackRevolutions& revolutions)
{
    TrackDigests out;
    Sha256Builder all;
    for (std::size_t i = 0; i < revolutions.size(); ++i) {
        const auto& r = revolutions[i];
        if (r && gcr::holds_sync_mark(*r)) {
            // From the least rotation on, round to it again.
            const std::size_t start = gcr::least_rotation(*r);
            // With five bytes and a least rotation at 3, bytes 3 and 4 are fed first, then 0 to 2.
            Sha256Builder track;
            track.update(r->subspan(start));
            track.update(r->first(start));
            out.track[i] = track.finish();
        }
        // The zero digest keeps every later track in its place, so a missing track changes the
        // result.
        all.update(out.track[i] ? *out.track[i] : Sha256{});
    }
    out.gcr = all.finish();
    return out;
}

} // namespace catalogue
