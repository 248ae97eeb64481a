// Writing decoded sectors as a D64 with the library's layout, and telling
// what the image holds.
#include "d64_image.hpp"

#include "gcr/d64_format.hpp"
#include "gcr/d64_image.hpp"
#include "gcr/geometry.hpp"
#include "wording.hpp"

namespace gcrdump {

// `extended` counts only for `in_use`; the two explicit choices return before it is looked at.
int d64_tracks(TrackChoice choice, bool extended)
{
    switch (choice) {
    case TrackChoice::standard: return gcr::STANDARD_TRACKS;
    case TrackChoice::extended: return gcr::EXTENDED_TRACKS;
    case TrackChoice::in_use: break;
    }
    return gcr::d64_tracks_in_use(extended);
}

// `sectors` comes from the track count, while `good` and `codes` come from walking the tracks;
// clean() compares the two counts, so 766 good of 768 is not clean.
D64Image lay_d64_image(std::span<const gcr::TrackSectors> tracks)
{
    D64Image image;
    image.tracks = static_cast<int>(tracks.size());
    image.sectors = static_cast<int>(gcr::d64_sectors(image.tracks));
    image.bytes = gcr::d64_image_of(tracks);
    for (const gcr::TrackSectors& track : tracks)
        for (int s = 0; s < track.count; ++s) {
            const auto code = static_cast<std::uint8_t>(static_cast<int>(track.decode[static_cast<std::size_t>(s)].code));
            image.codes.push_back(code);
            // One code is added per sector whether good or bad, so a code's position in `codes` is
            // its sector's position in the image.
            image.good += code == gcr::D64_NO_ERROR ? 1 : 0;
        }
    return image;
}

std::span<const gcr::TrackSectors> d64_kept_tracks(const DecodedDisk& disk, TrackChoice choice)
{
    const auto tracks = static_cast<std::size_t>(d64_tracks(choice, disk.sectors.extended));
    // The array is indexed by track number, so the span starts at FIRST_TRACK and its element 0 is
    // track 1. It points into `disk`, which must outlive it.
    return std::span(disk.sectors.track).subspan(gcr::FIRST_TRACK, tracks);
}

D64Image make_d64_image(const DecodedDisk& disk, TrackChoice choice)
{
    D64Image image = lay_d64_image(d64_kept_tracks(disk, choice));
    image.id = disk.sectors.id;
    return image;
}

std::string d64_summary(const D64Image& image)
{
    return counted(image.tracks, "track", "tracks") + ", " + counted(image.sectors, "sector", "sectors") + ", " +
           std::to_string(image.good) + " good";
}

} // namespace gcrdump
