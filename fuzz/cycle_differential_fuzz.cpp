// Differential fuzzing of the cycle search and extraction: any input,
// padded with zero bytes or cut to one track block, must give the same
// length, cycle start, cycle end and delivered revolution from the library
// as from the plain sync-by-sync reference. Inputs that pack the block with
// syncs make the reference slow; that is its nature, not a finding.
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gcr/sync.hpp"
#include "tests/literal_cycle.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TrackBlock block;
    block.fill(0);
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());

    const std::uint8_t* fast_start = block.data();
    const std::uint8_t* fast_end = nullptr;
    const int fast_length = measure_track_cycle(fast_start, fast_end);
    const std::uint8_t* ref_start = block.data();
    const std::uint8_t* ref_end = nullptr;
    const int ref_length = literal::measure_track_cycle(ref_start, ref_end);
    if (fast_length != ref_length || fast_start != ref_start || fast_end != ref_end)
        std::abort();

    static std::array<std::uint8_t, MAX_CYCLE_LENGTH> fast_dest, ref_dest;
    fast_dest.fill(0xA5);
    ref_dest.fill(0xA5);
    const unsigned fast_extracted = extract_track_cycle(fast_dest, block);
    const unsigned ref_extracted = literal::extract_track_cycle(ref_dest.data(), block.data());
    if (fast_extracted != ref_extracted || fast_dest != ref_dest)
        std::abort();
    return 0;
}
