// A revolution's least rotation and its sync marks, read round and round.
#include <gtest/gtest.h>

#include <algorithm>

#include "fixture.hpp"
#include "gcr/revolution.hpp"

namespace {

using fixture::Bytes;

// The least rotation by trying every start: the reference.
std::size_t least_rotation_by_trial(const Bytes& r)
{
    // The strict comparison below moves `best` only for a smaller rotation, so among equal ones
    // the lowest start stays. For an empty or one-byte input the loop does not run and the answer
    // is 0.
    std::size_t best = 0;
    for (std::size_t s = 1; s < r.size(); ++s)
        if (fixture::rotated(r, s) < fixture::rotated(r, best))
            best = s;
    return best;
}

TEST(LeastRotation, SmallCasesAgreeWithTrial)
{
    struct Case {
        Bytes bytes;
        std::size_t start;
    };
    // For FF 00 FF 00 00, start 3 gives 00 00 FF 00 FF, which beats 00 FF 00 00 FF from start 1.
    const std::vector<Case> cases = {
        {{}, 0},
        {{7}, 0},
        {{2, 1}, 1},
        {{1, 1, 1, 1}, 0},             // every rotation equal: the first
        {{3, 1, 2, 1, 2}, 1},          // 1 2 1 2 3 beats 1 2 3 1 2
        {{1, 2, 1, 2, 1, 2}, 0},       // a revolution that repeats itself
        {{0xFF, 0x00, 0xFF, 0x00, 0x00}, 3},
        {{5, 5, 4, 5, 5, 4, 5, 4}, 5}, // 4 5 4 5 5 4 5 5 beats 4 5 5 ... at 2 and 7
    };
    for (const auto& c : cases) {
        EXPECT_EQ(least_rotation(c.bytes), c.start) << ::testing::PrintToString(c.bytes);
        EXPECT_EQ(least_rotation(c.bytes), least_rotation_by_trial(c.bytes));
    }
}

TEST(LeastRotation, EveryRotationOfATrackGivesTheSameBytes)
{
    const Bytes track = fixture::regular_track(18, {0x41, 0x42});
    const std::size_t least = least_rotation(track);
    const Bytes canonical = fixture::rotated(track, least);
    // The index found shifts with the rotation, so the rotated bytes are compared, not the index.
    // The starts include both ends of the track.
    for (const std::size_t start : {std::size_t{0}, std::size_t{1}, std::size_t{977}, track.size() - 1}) {
        const Bytes r = fixture::rotated(track, start);
        EXPECT_EQ(fixture::rotated(r, least_rotation(r)), canonical) << "start " << start;
    }
    // Noise of small alphabets has many near-ties: the trial agrees.
    for (std::uint32_t seed = 1; seed <= 40; ++seed) {
        // Lengths run from 51 to 90 bytes, short enough to try each start. The mask leaves four
        // values, so long equal stretches are common.
        Bytes r = fixture::syncless_noise(50 + seed, seed);
        for (auto& b : r)
            b &= 0x03;
        EXPECT_EQ(least_rotation(r), least_rotation_by_trial(r)) << "seed " << seed;
    }
}

TEST(HoldsSyncMark, AroundTheWrap)
{
    struct Case {
        const char* name;
        Bytes bytes;
        bool sync;
    };
    const Bytes filler = [] {
        Bytes b(6250, GAP_BYTE);
        b[0] = 0xFF;
        return b;
    }();
    // A sync needs a 0xFF behind a byte whose two low bits are set: 0x57 ends in 11 and leads one
    // in, 0x56 ends in 10 and does not. A 0xFF can itself lead in the next one, and the last byte
    // leads in the first. A revolution of nothing but 0xFF still counts as having no sync, so
    // testing for set bits alone would not do.
    const std::vector<Case> cases = {
        {"empty", {}, false},
        {"killer track, all 0xFF", Bytes(7692, 0xFF), false},
        {"filler: one 0xFF among gap bytes", filler, false},
        {"lead byte without its low bits", {0x56, 0xFF, 0x55, 0x55}, false},
        {"lead byte and a run", {0x57, 0xFF, 0x55, 0x55}, true},
        {"two 0xFF make one alone", {0x54, 0xFF, 0xFF, 0x54}, true},
        {"the run wraps round to the start", {0xFF, 0x52, 0x55, 0x57}, true},
        {"lead byte last, 0xFF first", {0xFF, 0x52, 0x55, 0x53}, true},
        {"regular track", fixture::regular_track(1, {0x41, 0x42}), true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(holds_sync_mark(c.bytes), c.sync) << c.name;
}

} // namespace
