// The GCR group decoder. The five bytes are read as one 40-bit number and
// cut into four 10-bit pairs of codes; each pair is one look-up in a table
// made, once and at compile time, from the two decode tables: its data
// byte, and a flag when either code of the pair is invalid.
#include "gcr/codec.hpp"

namespace gcr {
namespace {

constexpr unsigned CODE_BITS = 5;
constexpr unsigned PAIR_BITS = 2 * CODE_BITS;
constexpr std::uint32_t CODE_MASK = (1u << CODE_BITS) - 1;
constexpr std::uint32_t PAIR_MASK = (1u << PAIR_BITS) - 1;
constexpr std::uint16_t PAIR_INVALID = 0x100;

// Entry p: the byte that the high code p >> 5 and the low code p & 31 give,
// with PAIR_INVALID set when either is invalid.
constexpr std::array<std::uint16_t, 1u << PAIR_BITS> make_pair_table()
{
    std::array<std::uint16_t, 1u << PAIR_BITS> table{};
    for (std::uint32_t p = 0; p < table.size(); ++p) {
        const std::uint8_t high = gcr_decode_high_table[p >> CODE_BITS];
        const std::uint8_t low = gcr_decode_low_table[p & CODE_MASK];
        const bool invalid = high == GCR_INVALID || low == GCR_INVALID;
        table[p] = static_cast<std::uint16_t>((high | low) | (invalid ? PAIR_INVALID : 0));
    }
    return table;
}
constexpr std::array<std::uint16_t, 1u << PAIR_BITS> pair_table = make_pair_table();

} // namespace

int gcr_decode_group(const std::uint8_t* in, std::uint8_t* out)
{
    std::uint64_t bits = 0;
    for (std::size_t i = 0; i < GROUP_GCR_SIZE; ++i)
        bits = bits << 8 | in[i];
    int result = static_cast<int>(GROUP_DATA_SIZE);
    for (std::size_t k = 0; k < GROUP_DATA_SIZE; ++k) {
        const unsigned shift = PAIR_BITS * static_cast<unsigned>(GROUP_DATA_SIZE - 1 - k);
        const std::uint16_t entry = pair_table[(bits >> shift) & PAIR_MASK];
        out[k] = static_cast<std::uint8_t>(entry);
        if ((entry & PAIR_INVALID) != 0 && result == static_cast<int>(GROUP_DATA_SIZE))
            result = static_cast<int>(k);
    }
    return result;
}

} // namespace gcr
