// Differential fuzzing of the cycle search and extraction: any input,
// padded with zero bytes or cut to one track block, must give the same
// length, cycle start, cycle end and delivered revolution from the library
// as from the plain sync-by-sync reference. The reference's cost grows with
// the cube of the sync count, so blocks packed with syncs are left to the
// crafted worst cases of the unit tests; here they would only time out.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gcr/sync.hpp"
#include "literal_cycle.hpp"

namespace {

// Enough syncs for every kind of track and damage, few enough for the
// reference to answer within a fraction of a second.
constexpr int MAX_REFERENCE_SYNCS = 200;

int syncs_in_scan(const TrackBlock& block)
{
    std::array<std::uint64_t, sync_end_words(CYCLE_SCAN_LIMIT)> ends{};
    mark_sync_ends(block.data(), CYCLE_SCAN_LIMIT, ends.data());
    int count = 0;
    for (const std::uint64_t word : ends)
        count += std::popcount(word);
    return count;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static TrackBlock block;
    block.fill(0);
    std::memcpy(block.data(), data, size < block.size() ? size : block.size());
    if (syncs_in_scan(block) > MAX_REFERENCE_SYNCS)
        return 0;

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
