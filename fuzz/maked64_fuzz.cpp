// The whole maked64 conversion, run in memory on an arbitrary dump. Besides
// surviving, the run must give an empty image when track 18 gives no disk
// ID, and otherwise exactly
// the sectors that the library decodes from the blocks of the walk, whole
// tracks up to the first block that is missing, with the error bytes after
// a complete disk with any faulty sector.
#include <algorithm>

#include "gcr/d64_format.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"
#include "gcr/track.hpp"
#include "maked64-internal.hpp"
#include "program_run.hpp"

namespace {

constexpr std::size_t WHOLE_TRACK_BLOCKS_ID = 36; // half track 36 at pair 17: a dump of whole tracks
constexpr std::size_t PAIR17_HALF_TRACK = 50;
constexpr std::size_t TRACK18_WHOLE = DUMP_HEADER_SIZE + 17 * TRACK_BLOCK_SIZE;
constexpr std::size_t TRACK18_HALF = DUMP_HEADER_SIZE + 34 * TRACK_BLOCK_SIZE;

fuzz::Bytes expected_image(const std::uint8_t* data, std::size_t size)
{
    fuzz::Bytes image;
    const std::size_t at = data[PAIR17_HALF_TRACK] == WHOLE_TRACK_BLOCKS_ID ? TRACK18_WHOLE : TRACK18_HALF;
    if (at + TRACK_BLOCK_SIZE > size)
        return image;
    auto track18 = std::make_unique<TrackBlock>();
    std::copy(data + at, data + at + TRACK_BLOCK_SIZE, track18->begin());
    DiskId id{};
    if (read_disk_id(*track18, id) == 0)
        return image;

    fuzz::Bytes errors;
    const auto track = std::make_unique<PreparedTrack>();
    const auto blocks = fuzz::walk_blocks(data, size, STANDARD_TRACKS);
    for (int t = 1; t <= STANDARD_TRACKS; ++t) {
        const auto& block = blocks[static_cast<std::size_t>(t - 1)];
        if (!block)
            return image;
        prepare_track(*block, *track);
        for (int s = 0; s < sectors_per_track[static_cast<std::size_t>(t)]; ++s) {
            SectorBuffer buffer{};
            errors.push_back(static_cast<std::uint8_t>(decode_sector(*track, buffer, t, s, id).code));
            image.insert(image.end(), buffer.begin() + 1, buffer.begin() + 1 + D64_SECTOR_SIZE);
        }
    }
    if (std::any_of(errors.begin(), errors.end(), [](std::uint8_t e) { return e != 1; }))
        image.insert(image.end(), errors.begin(), errors.end());
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = fuzz::run_program(maked64::convert, data, size);
    if (image)
        fuzz::check(*image == expected_image(data, size), "image differs from the sectors the blocks hold");
    return 0;
}
