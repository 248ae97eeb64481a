// Writing the decoded sectors in D64 order, then the error bytes.
#include "d64_image.hpp"

#include "gcr/d64_format.hpp"
#include "gcr/d64_image.hpp"
#include "gcr/geometry.hpp"

namespace gcrdump {
namespace {

int tracks_kept(const DecodedDisk& disk, TrackChoice choice)
{
    switch (choice) {
    case TrackChoice::standard: return gcr::STANDARD_TRACKS;
    case TrackChoice::extended: return gcr::EXTENDED_TRACKS;
    case TrackChoice::in_use: break;
    }
    return gcr::d64_tracks_in_use(disk.sectors.extended);
}

} // namespace

std::span<const gcr::TrackSectors> d64_kept_tracks(const DecodedDisk& disk, TrackChoice choice)
{
    return std::span(disk.sectors.track).subspan(gcr::FIRST_TRACK, static_cast<std::size_t>(tracks_kept(disk, choice)));
}

D64Image make_d64_image(const DecodedDisk& disk, TrackChoice choice)
{
    D64Image image;
    const auto kept = d64_kept_tracks(disk, choice);
    image.tracks = static_cast<int>(kept.size());
    image.id = disk.sectors.id;
    image.sectors = static_cast<int>(gcr::d64_sectors(image.tracks));
    image.bytes = gcr::d64_image_of(kept);
    for (const gcr::TrackSectors& track : kept)
        for (int s = 0; s < track.count; ++s) {
            const auto code = static_cast<std::uint8_t>(static_cast<int>(track.decode[static_cast<std::size_t>(s)].code));
            image.codes.push_back(code);
            image.good += code == gcr::D64_NO_ERROR ? 1 : 0;
        }
    return image;
}

} // namespace gcrdump
