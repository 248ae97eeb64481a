// Cases that fuzzing found faults with, kept as the disks they describe.
#include <gtest/gtest.h>

#include "fixture.hpp"

namespace {

constexpr std::uint8_t LEAD = 0x57; // both low bits set: with the 0xFF after it, a sync mark
constexpr std::size_t NONE = 0;

// A block whose every second byte ends a sync mark, 0x57 0xFF repeated, so
// that every window after a sync agrees with every other, but for the byte
// at `changed` (if any), which is replaced by `value`.
TrackBlock dense_syncs(std::size_t changed, std::uint8_t value)
{
    TrackBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = i % 2 == 0 ? LEAD : SYNC_BYTE;
    if (changed != NONE)
        block[changed] = value;
    return block;
}

// Fuzzing stopped on blocks packed with syncs: the cycle search tried every
// start against every candidate and walked both sides sync by sync, so one
// block took seconds. Whatever the search costs, its result must be the
// one the rules give.
TEST(FuzzRegression, CycleSearchOnBlocksPackedWithSyncs)
{
    struct Case {
        const char* what;
        std::size_t changed;
        std::uint8_t value;
        std::size_t start;  // cycle start, from the block's first byte
        std::size_t length; // 0: no cycle
    } cases[] = {
        // The first candidate from the block's start already agrees.
        {"all windows agree", NONE, 0, 0, 6018},
        // Byte 8165 loses its 0xFF: the windows that hold it disagree, so
        // only candidates behind it hold, the first one after the next sync.
        {"windows disagree at 8165", 8165, 0x52, 0, 8168},
        // The window after the last sync before the scan bound disagrees:
        // every walk reaches it on the candidate's side, so nothing holds.
        {"last window disagrees", 8186, 0x56, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const TrackBlock block = dense_syncs(c.changed, c.value);
        const std::uint8_t* start = block.data();
        const std::uint8_t* end = nullptr;
        EXPECT_EQ(measure_track_cycle(start, end), static_cast<int>(c.length));
        if (c.length == 0) {
            EXPECT_EQ(start, block.data());
            EXPECT_EQ(end, block.data());
        } else {
            EXPECT_EQ(start, block.data() + c.start);
            EXPECT_EQ(end, block.data() + c.start + c.length);
        }
    }
}

} // namespace
