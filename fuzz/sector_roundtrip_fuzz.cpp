// encode_sector, then decode_sector: a sound data block encoded for a track
// from 0 to 40 and any sector comes back with sector_ok and the same 260
// bytes, from a cycle that begins anywhere in the track and holds another
// sector in front of the wanted one.
//
// Input: 256 data bytes, 2 trailing bytes, track, sector, the high bytes
// that encode_sector must drop, two ID bytes, the gap behind the sector and
// the rotation of the cycle.
#include <cstring>
#include <vector>

#include "fuzz_input.hpp"
#include "fixture.hpp"
#include "gcr/sector.hpp"

namespace {

constexpr int BYTE_VALUES = 256;

std::vector<std::uint8_t> image_of(const SectorBuffer& block, int track, int sector, const DiskId& id)
{
    std::vector<std::uint8_t> image(SECTOR_IMAGE_SIZE);
    encode_sector(block, std::span<std::uint8_t, SECTOR_IMAGE_SIZE>(image.data(), SECTOR_IMAGE_SIZE), track, sector,
                  id);
    return image;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader in{data, size};
    SectorBuffer block{};
    block[0] = DATA_BLOCK_MARKER;
    std::uint8_t sum = 0;
    for (std::size_t i = DATA_FIRST; i < DATA_CHECKSUM; ++i) {
        block[i] = in.byte();
        sum ^= block[i];
    }
    block[DATA_CHECKSUM] = sum;
    block[258] = in.byte();
    block[259] = in.byte();
    const int track = in.byte() % (HIGHEST_DECODED_TRACK + 1);
    const int sector = in.byte();
    const int high_track = in.byte() * BYTE_VALUES;
    const int high_sector = in.byte() * BYTE_VALUES;
    DiskId id{};
    id[0] = in.byte();
    id[1] = in.byte();
    const std::size_t gap = in.byte();
    const std::size_t rotation = in.word();

    // Another sector of the same track first, with a data block of its own.
    SectorBuffer other = block;
    other[DATA_FIRST] ^= 0x5A;
    other[DATA_CHECKSUM] ^= 0x5A;
    std::vector<std::uint8_t> track_bytes = image_of(other, track, (sector + 1) % BYTE_VALUES, id);
    const auto wanted = image_of(block, track + high_track, sector + high_sector, id);
    track_bytes.insert(track_bytes.end(), wanted.begin(), wanted.end());
    track_bytes.insert(track_bytes.end(), gap, GAP_BYTE);

    const std::size_t n = track_bytes.size();
    std::vector<std::uint8_t> cycle(n);
    for (std::size_t i = 0; i < n; ++i)
        cycle[i] = track_bytes[(rotation + i) % n];

    SectorBuffer decoded{};
    const SectorErrorCode code = fixture::decode_cycle(cycle.data(), cycle.data() + n, decoded, track, sector, id);
    fuzz::check(code == SectorErrorCode::sector_ok, "round trip does not give sector_ok");
    fuzz::check(decoded == block, "round trip does not give the data block back");
    return 0;
}
