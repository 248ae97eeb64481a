// GCR group codec of the 1541 drive.
//
// The drive records each 4-bit nybble as a 5-bit code with no more than two
// 0 bits in a row, so the read electronics stay in step and coded data never
// looks like a sync mark. Four data bytes (eight nybbles) become eight codes,
// forty bits, exactly five GCR bytes: a group.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace gcr {

inline constexpr std::size_t GROUP_DATA_SIZE = 4;
inline constexpr std::size_t GROUP_GCR_SIZE = 5;

// Value of an invalid code in both decode tables.
inline constexpr std::uint8_t GCR_INVALID = 0xFF;

// 5-bit code of each nybble.
inline constexpr std::array<std::uint8_t, 16> gcr_encode_table = {
    0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17,
    0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15,
};

// Nybble of each 5-bit code moved to the high half of a byte; 0xFF for the
// sixteen invalid codes.
inline constexpr std::array<std::uint8_t, 32> gcr_decode_high_table = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x80, 0x00, 0x10, 0xFF, 0xC0, 0x40, 0x50,
    0xFF, 0xFF, 0x20, 0x30, 0xFF, 0xF0, 0x60, 0x70,
    0xFF, 0x90, 0xA0, 0xB0, 0xFF, 0xD0, 0xE0, 0xFF,
};

// Nybble of each 5-bit code in the low half of a byte; 0xFF for the invalid codes.
inline constexpr std::array<std::uint8_t, 32> gcr_decode_low_table = {
    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
    0xFF, 0x08, 0x00, 0x01, 0xFF, 0x0C, 0x04, 0x05,
    0xFF, 0xFF, 0x02, 0x03, 0xFF, 0x0F, 0x06, 0x07,
    0xFF, 0x09, 0x0A, 0x0B, 0xFF, 0x0D, 0x0E, 0xFF,
};

// Codes the 4 bytes at `in` into the 5 GCR bytes at `out`, all of which are
// written: the eight codes, most significant bit first, cut into bytes.
// Touches nothing else.
constexpr void gcr_encode_group(const std::uint8_t* in, std::uint8_t* out)
{
    std::array<unsigned, 8> c{};
    for (std::size_t k = 0; k < GROUP_DATA_SIZE; ++k) {
        c[2 * k] = gcr_encode_table[in[k] >> 4];
        c[2 * k + 1] = gcr_encode_table[in[k] & 0x0F];
    }
    out[0] = static_cast<std::uint8_t>((c[0] << 3) | (c[1] >> 2));
    out[1] = static_cast<std::uint8_t>(((c[1] & 0x03) << 6) | (c[2] << 1) | (c[3] >> 4));
    out[2] = static_cast<std::uint8_t>(((c[3] & 0x0F) << 4) | (c[4] >> 1));
    out[3] = static_cast<std::uint8_t>(((c[4] & 0x01) << 7) | (c[5] << 2) | (c[6] >> 3));
    out[4] = static_cast<std::uint8_t>(((c[6] & 0x07) << 5) | c[7]);
}

// The same as a value, for constants: the GCR image of one group.
constexpr std::array<std::uint8_t, GROUP_GCR_SIZE> gcr_encode(const std::array<std::uint8_t, GROUP_DATA_SIZE>& in)
{
    std::array<std::uint8_t, GROUP_GCR_SIZE> out{};
    gcr_encode_group(in.data(), out.data());
    return out;
}

// Decodes the 5 GCR bytes at `in` into the 4 bytes at `out`, all of which are
// written whatever the result; a byte whose pair of codes holds an invalid
// one becomes 0xFF. Gives 4 when every code is valid, else the index (0 to 3)
// of the first output byte with an invalid code. Touches nothing else.
int gcr_decode_group(const std::uint8_t* in, std::uint8_t* out);

} // namespace gcr
