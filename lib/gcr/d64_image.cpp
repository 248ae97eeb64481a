// The D64 layout from the file's size, and sector reads inside the file.
#include "gcr/d64_image.hpp"

#include <algorithm>
#include <cassert>

namespace gcr {

D64Layout d64_layout(std::size_t size)
{
    D64Layout layout;
    // Only an exact size gets error bytes, so d64_error_byte can count on the whole table being in
    // the file.
    for (const int tracks : {STANDARD_TRACKS, EXTENDED_TRACKS, LAST_TRACK})
        for (const bool error_bytes : {false, true})
            if (size == d64_image_size(tracks, error_bytes)) {
                layout = {tracks, true, error_bytes, d64_sectors(tracks)};
                return layout;
            }
    // Longest first, or a long file would stop at 40 tracks. 200000 bytes are at least 196608, so
    // they give 40 tracks.
    for (const int tracks : {LAST_TRACK, EXTENDED_TRACKS})
        if (size >= d64_image_size(tracks, false)) {
            layout.tracks = tracks;
            break;
        }
    // A partial sector at the end is dropped and surplus bytes are ignored: 100000 bytes give 390
    // sectors, 200000 give 768 rather than 781.
    layout.sectors = std::min(size / D64_SECTOR_SIZE, d64_sectors(layout.tracks));
    return layout;
}

D64View view_d64(std::span<const std::uint8_t> bytes)
{
    // The view holds only a span, so the caller's bytes must outlive it.
    return {bytes, d64_layout(bytes.size())};
}

std::string d64_sector_name(SectorRef at)
{
    return "track " + std::to_string(at.track) + " sector " + std::to_string(at.sector);
}

bool d64_in_range(const D64View& image, SectorRef at)
{
    // The track is tested first, so sectors_of_track is not asked about a track outside the
    // layout.
    return at.track >= FIRST_TRACK && at.track <= image.layout.tracks && at.sector >= 0 &&
           at.sector < sectors_of_track(at.track);
}

std::size_t d64_index(SectorRef at)
{
    // Track 18 sector 0 follows 17 tracks of 21 sectors, so its index is 357.
    return static_cast<std::size_t>(sectors_before_track(at.track) + at.sector);
}

std::optional<std::span<const std::uint8_t, D64_SECTOR_SIZE>> d64_sector(const D64View& image, SectorRef at)
{
    // The second test matters for cut-short files, where a sector can be in range and still not be
    // held.
    if (!d64_in_range(image, at) || d64_index(at) >= image.layout.sectors)
        return std::nullopt;
    return image.bytes.subspan(d64_index(at) * D64_SECTOR_SIZE).first<D64_SECTOR_SIZE>();
}

std::optional<std::uint8_t> d64_error_byte(const D64View& image, std::size_t index)
{
    const std::size_t sectors = d64_sectors(image.layout.tracks);
    assert(index < sectors);
    if (!image.layout.error_bytes)
        return std::nullopt;
    // The table starts behind the last sector: with 35 tracks, index 357 is byte 174848 + 357 =
    // 175205.
    return image.bytes[sectors * D64_SECTOR_SIZE + index];
}

bool d64_readable(const D64View& image, SectorRef at)
{
    const auto code = d64_error_byte(image, d64_index(at));
    return !code || *code == D64_NO_ERROR || !d64_controller_code(*code);
}

std::vector<std::uint8_t> d64_image_of(std::span<const TrackSectors> tracks)
{
    // Both grow in the same loop, which keeps each code at its sector's index.
    std::vector<std::uint8_t> image, codes;
    for (const TrackSectors& track : tracks)
        for (int s = 0; s < track.count; ++s) {
            const auto i = static_cast<std::size_t>(s);
            codes.push_back(static_cast<std::uint8_t>(static_cast<int>(track.decode[i].code)));
            image.insert(image.end(), track.data[i].begin(), track.data[i].end());
        }
    if (d64_needs_error_bytes(codes))
        image.insert(image.end(), codes.begin(), codes.end());
    return image;
}

} // namespace gcr
