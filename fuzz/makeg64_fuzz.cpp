// The whole makeg64 conversion, run in memory on an arbitrary dump. Besides
// surviving, the run must give exactly the image that the track blocks call for:
// the fixed header and offset table, the density bytes' zones, and per
// track the extracted revolution (cropped to 7928) or a filler.
#include <algorithm>
#include <array>

#include "gcr/g64_format.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "makeg64-internal.hpp"
#include "program_run.hpp"

namespace {

constexpr std::uint8_t FILLER_BYTE = 0x55;
constexpr std::uint8_t EMPTY_BYTE = 0xFF;

void put_le32(fuzz::Bytes& image, std::uint32_t value)
{
    for (int b = 0; b < 4; ++b)
        image.push_back(static_cast<std::uint8_t>(value >> (8 * b)));
}

fuzz::Bytes expected_image(const std::uint8_t* data, std::size_t size)
{
    // Signature, version 0, 84 slots, largest track 7928.
    fuzz::Bytes image = {'G', 'C', 'R', '-', '1', '5', '4', '1', 0, 84, 0xF8, 0x1E};
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot)
        put_le32(image, slot % 2 != 0 ? 0
                                      : static_cast<std::uint32_t>(G64_FIRST_TRACK_OFFSET +
                                                                   G64_TRACK_RECORD_SIZE * (slot / 2)));
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot)
        put_le32(image, slot % 2 != 0 ? 0 : data[TRACK_TABLE_OFFSET + 1 + slot] & DENSITY_ZONE_MASK);

    const auto blocks = fuzz::walk_blocks(data, size, LAST_TRACK);
    std::array<std::uint8_t, MAX_CYCLE_LENGTH> area{};
    for (int t = 1; t <= LAST_TRACK; ++t) {
        area.fill(EMPTY_BYTE);
        const auto& block = blocks[static_cast<std::size_t>(t - 1)];
        std::size_t length = block ? extract_track_cycle(area, *block) : 0;
        if (length == 0) {
            length = static_cast<std::size_t>(zone_capacity[speed_zone_of_track[t - 1]]);
            std::fill_n(area.begin(), length, FILLER_BYTE);
            area[0] = EMPTY_BYTE;
        }
        length = std::min(length, G64_MAX_TRACK_SIZE);
        image.push_back(static_cast<std::uint8_t>(length & 0xFF));
        image.push_back(static_cast<std::uint8_t>(length >> 8));
        image.insert(image.end(), area.begin(), area.begin() + G64_MAX_TRACK_SIZE);
    }
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const auto image = fuzz::run_program(makeg64::convert, data, size);
    if (!image)
        return 0;
    fuzz::check(image->size() == G64_IMAGE_SIZE, "image of the wrong size");
    fuzz::check(*image == expected_image(data, size), "image differs from what the track blocks call for");
    return 0;
}
