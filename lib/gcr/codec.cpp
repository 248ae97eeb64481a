// The GCR group decoder: eight 5-bit codes cut from five bytes, each pair
// looked up in the two decode tables.
#include "gcr/codec.hpp"

namespace gcr {

int gcr_decode_group(const std::uint8_t* in, std::uint8_t* out)
{
    const std::array<unsigned, 8> c = {
        static_cast<unsigned>(in[0] >> 3),
        static_cast<unsigned>(((in[0] & 0x07) << 2) | (in[1] >> 6)),
        static_cast<unsigned>((in[1] >> 1) & 0x1F),
        static_cast<unsigned>(((in[1] & 0x01) << 4) | (in[2] >> 4)),
        static_cast<unsigned>(((in[2] & 0x0F) << 1) | (in[3] >> 7)),
        static_cast<unsigned>((in[3] >> 2) & 0x1F),
        static_cast<unsigned>(((in[3] & 0x03) << 3) | (in[4] >> 5)),
        static_cast<unsigned>(in[4] & 0x1F),
    };
    int result = static_cast<int>(GROUP_DATA_SIZE);
    for (std::size_t k = 0; k < GROUP_DATA_SIZE; ++k) {
        const std::uint8_t high = gcr_decode_high_table[c[2 * k]];
        const std::uint8_t low = gcr_decode_low_table[c[2 * k + 1]];
        out[k] = static_cast<std::uint8_t>(high | low);
        if ((high == GCR_INVALID || low == GCR_INVALID) && result == static_cast<int>(GROUP_DATA_SIZE))
            result = static_cast<int>(k);
    }
    return result;
}

} // namespace gcr
