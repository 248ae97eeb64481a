// The fingerprints of a D64 from its bytes, and of a G64 or dump from the
// disk decoded as every command decodes it.
#include "fingerprints.hpp"

#include <memory>

#include "d64_image.hpp"
#include "disk.hpp"
#include "gcr/d64_image.hpp"
#include "input_source.hpp"

namespace gcrdump {
namespace {

// Fills the members in their declared order: the sector digest, no track digests, then the
// directory's files, so this line depends on that order.
Fingerprints of_d64(const gcr::D64View& image)
{
    return {catalogue::d64_sectors_digest(image), std::nullopt, catalogue::directory_files(image)};
}

Fingerprints of_disk(const DecodedDisk& disk)
{
    Fingerprints out;
    // Both the sector digest and the D64 built below come from this one choice of tracks, so the
    // two describe the same sectors.
    const auto kept = d64_kept_tracks(disk, TrackChoice::in_use);
    out.sectors = catalogue::decoded_sectors_digest(kept);
    gcr::FullTrackRevolutions revolutions;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        // A track without a revolution leaves its entry as it was constructed. The others get a
        // span over the bytes in `disk`, not a copy, at index t - FIRST_TRACK.
        const std::vector<std::uint8_t>& r = disk.slot[gcr::g64_slot_of_track(t)].revolution;
        if (!r.empty())
            revolutions[static_cast<std::size_t>(t - gcr::FIRST_TRACK)] = std::span<const std::uint8_t>(r);
    }
    out.tracks = catalogue::track_digests(revolutions);
    const std::vector<std::uint8_t> d64 = gcr::d64_image_of(kept);
    out.files = catalogue::directory_files(gcr::view_d64(d64));
    return out;
}

} // namespace

std::optional<Fingerprints> fingerprints_of(support::LoadedDump&& file, std::string& why_none)
{
    // Only this branch tests the length here, since take_input makes that test itself for a G64.
    if (file_kind(file.bytes) == FileKind::other) {
        if (too_long_for_image(file.bytes)) {
            why_none = "not read as an image: " + too_long_for_image_text();
            return std::nullopt;
        }
        return of_d64(gcr::view_d64(file.bytes));
    }
    LoadedInput input;
    if (!take_input(std::move(file), input, why_none))
        return std::nullopt;
    const auto disk = std::make_unique<DecodedDisk>();
    // Both parts are needed: of_disk digests the revolutions and also the decoded sectors.
    decode_disk(input, {true, true}, *disk);
    return of_disk(*disk);
}

} // namespace gcrdump
