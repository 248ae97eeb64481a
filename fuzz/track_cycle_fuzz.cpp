// The track-cycle functions on arbitrary track blocks. Whatever the block
// holds, a found cycle is 6018 to 8184 bytes long and ends right after a
// sync; extract_track_cycle finds the same length and delivers a rotation of
// the measured cycle that starts on a sync's first 0xFF (or is the measured
// cycle itself), and nothing reads outside its buffer.
#include <cstring>
#include <vector>

#include "fuzz_input.hpp"
#include "gcr/compare.hpp"
#include "gcr/sync.hpp"

namespace {

constexpr std::uint8_t CANARY = 0xA5;
constexpr std::uint8_t GAP_AFTER_RUN = 0x52;

// seek_sync over a buffer that ends exactly at the end bound.
void check_sync_walk(const TrackBlock& block, std::size_t length)
{
    std::vector<std::uint8_t> bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(length));
    const std::uint8_t* const begin = bytes.data();
    const std::uint8_t* const end = begin + length;
    const std::uint8_t* cursor = begin;
    for (;;) {
        const std::uint8_t* const from = cursor;
        const int found = seek_sync(cursor, end);
        if (found == 0) {
            fuzz::check(cursor == end, "seek_sync: not found, cursor not at end");
            break;
        }
        fuzz::check(found == 1, "seek_sync: result neither 0 nor 1");
        fuzz::check(cursor < end && cursor >= from + 2, "seek_sync: cursor out of place");
        fuzz::check(cursor[-1] == SYNC_BYTE && *cursor != SYNC_BYTE, "seek_sync: cursor not right after a sync");
    }
    // A cursor that stands beyond the bound is set back onto it.
    const std::uint8_t run[4] = {SYNC_BYTE, SYNC_BYTE, SYNC_BYTE, GAP_AFTER_RUN};
    const std::uint8_t* beyond = run + 3;
    fuzz::check(seek_sync(beyond, run + 2) == 0 && beyond == run + 2, "seek_sync: cursor beyond end not reset");
}

// The alignment searches on the cycle written twice, in buffers of their
// own: the longest-gap scan gets only the bytes before its scan bound, so
// that a read at or beyond it is seen; the sector-0 search, whose header
// test reads a few bytes past a sync found before the bound, gets both
// copies whole. Gives the rotation's first byte as an offset into the cycle.
std::size_t expected_rotation(const std::uint8_t* cycle, std::size_t n)
{
    std::vector<std::uint8_t> two(2 * n);
    for (std::size_t i = 0; i < two.size(); ++i)
        two[i] = cycle[i % n];
    const std::vector<std::uint8_t> before_bound(two.begin(), two.end() - ALIGN_SCAN_MARGIN);
    const auto len = static_cast<unsigned>(n);
    const std::uint8_t* gap = locate_longest_gap(before_bound.data(), len);
    const std::uint8_t* sector0 = locate_sector0_header(two.data(), len);
    const std::uint8_t* bases[] = {before_bound.data(), two.data()};
    const std::uint8_t* points[] = {gap, sector0};
    std::size_t offsets[2] = {0, 0};
    for (int k = 0; k < 2; ++k) {
        const std::uint8_t* q = points[k];
        if (q == nullptr)
            continue;
        fuzz::check(q >= bases[k] && q < bases[k] + n, "alignment point outside the first copy");
        const auto at = static_cast<std::size_t>(q - bases[k]);
        offsets[k] = at;
        fuzz::check(cycle[at] == SYNC_BYTE, "alignment point is no 0xFF");
        fuzz::check(cycle[(at + n - 1) % n] != SYNC_BYTE, "alignment point is not the first 0xFF of its run");
    }
    if (gap != nullptr)
        return offsets[0];
    if (sector0 != nullptr)
        return offsets[1];
    return 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::InputReader in{data, size};
    const std::size_t walk_length = in.word() % (TRACK_BLOCK_SIZE + 1);
    const auto block = fuzz::tiled_block(in.data, in.size);
    check_sync_walk(*block, walk_length);

    // The measurement reads only the first 8191 bytes: give it no more.
    std::vector<std::uint8_t> head(block->begin(), block->end() - 1);
    const std::uint8_t* start = head.data();
    const std::uint8_t* end = nullptr;
    const int length = measure_track_cycle(start, end);
    if (length == 0) {
        fuzz::check(start == head.data() && end == start, "no cycle: positions not both at the block's start");
    } else {
        fuzz::check(length >= static_cast<int>(MIN_CYCLE_LENGTH) && length <= static_cast<int>(MAX_CYCLE_LENGTH),
                    "cycle length out of range");
        fuzz::check(end - start == length, "length is not the distance of the two positions");
        fuzz::check(start >= head.data() && end <= head.data() + CYCLE_SCAN_LIMIT, "cycle outside the scan");
        fuzz::check(end[-1] == SYNC_BYTE && *end != SYNC_BYTE, "cycle does not end right after a sync");
        fuzz::check(start == head.data() || (start[-1] == SYNC_BYTE && *start != SYNC_BYTE),
                    "cycle starts neither at the block's start nor right after a sync");
    }

    auto dest = std::make_unique<std::array<std::uint8_t, MAX_CYCLE_LENGTH>>();
    dest->fill(CANARY);
    const unsigned extracted = extract_track_cycle(*dest, *block);
    fuzz::check(static_cast<int>(extracted) == length, "extract and measure disagree on the length");
    for (std::size_t i = extracted; i < dest->size(); ++i)
        fuzz::check((*dest)[i] == CANARY, "extract wrote beyond the cycle");
    if (length == 0)
        return 0;
    const auto n = static_cast<std::size_t>(length);
    fuzz::check(is_rotation({start, n}, {dest->data(), n}), "extracted track is no rotation of the cycle");
    const std::size_t at = expected_rotation(start, n);
    for (std::size_t i = 0; i < n; ++i)
        fuzz::check((*dest)[i] == start[(at + i) % n], "extracted track not rotated to the alignment point");
    return 0;
}
