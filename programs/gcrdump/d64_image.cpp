// Writing the decoded sectors in D64 order, then the error bytes.
#include "d64_image.hpp"

#include <cassert>

#include "gcr/d64_format.hpp"
#include "gcr/geometry.hpp"
#include "wording.hpp"

namespace gcrdump {

int d64_tracks(TrackChoice choice, bool extended)
{
    switch (choice) {
    case TrackChoice::standard: return gcr::STANDARD_TRACKS;
    case TrackChoice::extended: return gcr::EXTENDED_TRACKS;
    case TrackChoice::in_use: break;
    }
    return gcr::d64_tracks_in_use(extended);
}

D64Image lay_d64_image(int tracks, const SectorSource& sector)
{
    assert(tracks == gcr::STANDARD_TRACKS || tracks == gcr::EXTENDED_TRACKS);
    D64Image image;
    image.tracks = tracks;
    image.sectors = static_cast<int>(gcr::d64_sectors(image.tracks));
    image.bytes.reserve(gcr::d64_image_size(image.tracks, true));
    for (int t = gcr::FIRST_TRACK; t <= image.tracks; ++t)
        for (int s = 0; s < gcr::sectors_of_track(t); ++s) {
            const gcr::SectorRead read = sector(t, s);
            const auto code = static_cast<std::uint8_t>(static_cast<int>(read.code));
            image.codes.push_back(code);
            image.good += code == gcr::D64_NO_ERROR ? 1 : 0;
            image.bytes.insert(image.bytes.end(), read.data.begin(), read.data.end());
        }
    if (gcr::d64_needs_error_bytes(image.codes))
        image.bytes.insert(image.bytes.end(), image.codes.begin(), image.codes.end());
    return image;
}

D64Image make_d64_image(const DecodedDisk& disk, TrackChoice choice)
{
    D64Image image = lay_d64_image(d64_tracks(choice, disk.sectors.extended), [&](int t, int s) {
        return gcr::sector_read(disk.sectors.track[static_cast<std::size_t>(t)], s);
    });
    image.id = disk.sectors.id;
    return image;
}

std::string d64_summary(const D64Image& image)
{
    return counted(image.tracks, "track", "tracks") + ", " + counted(image.sectors, "sector", "sectors") + ", " +
           std::to_string(image.good) + " good";
}

} // namespace gcrdump
