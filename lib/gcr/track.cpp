// Preparing a track: the two copies, their sync index, the stretch test and
// the header candidate index, each built in one linear pass.
#include "gcr/track.hpp"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cstring>

#include "gcr/codec.hpp"
#include "gcr/sector.hpp"
#include "gcr/sync-internal.hpp"
#include "gcr/track-internal.hpp"

namespace gcr {
namespace {

static_assert(TRACK_COPIES_SIZE / SYNC_END_WORD_BITS == sync_end_words(TRACK_COPIES_SIZE));
static_assert(MAX_COPIES_SYNCS <= 0xFFFF, "candidate positions are held in 16 bits");

// The GCR image of a group that begins with the data block marker: its
// first two codes, which decode to 0x07 exactly when they are these.
constexpr std::array<std::uint8_t, GROUP_GCR_SIZE> DATA_MARK_GROUP = gcr_encode({DATA_BLOCK_MARKER, 0, 0, 0});
constexpr std::uint8_t CODE_1_OF_BYTE_1 = 0xC0;

bool is_data_block_group(const std::uint8_t* g)
{
    return g[0] == DATA_MARK_GROUP[0] && (g[1] & CODE_1_OF_BYTE_1) == (DATA_MARK_GROUP[1] & CODE_1_OF_BYTE_1);
}

constexpr std::size_t MIN_SLOTS = 16;

std::size_t slot_of(std::uint32_t key, std::size_t mask)
{
    // Fibonacci hashing spreads the 20-bit keys over the table.
    constexpr std::uint32_t GOLDEN = 2654435769u;
    return static_cast<std::size_t>((key * GOLDEN) >> 12) & mask;
}

// Counts the 0xFF bytes of the revolution, stopping at two.
bool has_two_sync_bytes(const std::uint8_t* p, std::size_t n)
{
    const std::uint8_t* const end = p + n;
    int count = 0;
    while (count < 2) {
        p = static_cast<const std::uint8_t*>(std::memchr(p, SYNC_BYTE, static_cast<std::size_t>(end - p)));
        if (p == nullptr)
            return false;
        ++count;
        ++p;
    }
    return true;
}

// The copies, their index and the facts behind it, for the revolution
// already laid at the front of track.copies.
void prepare_copies(PreparedTrack& track)
{
    const std::size_t n = track.length;
    const std::size_t size = 2 * n;
    std::memcpy(track.copies.data() + n, track.copies.data(), n);
    mark_sync_ends(track.copies.data(), size, track.sync_ends.data());
    track.two_sync_bytes = n != 0 && has_two_sync_bytes(track.copies.data(), n);

    // The stretches of the walk, and the candidates behind the syncs.
    track.long_stretch = 0;
    std::size_t mark = 0;
    // The header search goes on one byte past each candidate, where the
    // next sync it finds is the first that ends two or more bytes further:
    // a sync ending two bytes after a candidate (a lone 0xFF right behind
    // it) is passed over.
    std::size_t next_candidate = 0;
    std::size_t candidates = 0;
    const std::uint8_t* const copies = track.copies.data();
    for_each_sync_end(track.sync_ends.data(), size, [&](std::size_t at) {
        if (track.long_stretch == 0 && at - mark > static_cast<std::size_t>(MAX_SYNC_GAP))
            track.long_stretch = static_cast<int>(at - mark);
        mark = at;
        if (at < next_candidate || size - at < CANDIDATE_MIN_REMAINING)
            return true;
        next_candidate = at + CANDIDATE_STEP;
        if (is_data_block_group(copies + at))
            return true;
        // Runs of like candidates (a block packed with syncs) are kept once.
        const std::uint32_t key = candidate_key(copies + at);
        if (candidates != 0 && track.candidate_key[candidates - 1] == key)
            return true;
        track.candidate_key[candidates] = key;
        track.candidate_at[candidates++] = static_cast<std::uint16_t>(at);
        return true;
    });
    if (track.long_stretch == 0 && size - mark > static_cast<std::size_t>(MAX_SYNC_GAP))
        track.long_stretch = static_cast<int>(size - mark);

    // The index: each key with its first candidate.
    std::size_t slots = MIN_SLOTS;
    while (slots < 2 * candidates)
        slots *= 2;
    track.slot_mask = slots - 1;
    std::fill_n(track.slot_key.begin(), slots, PreparedTrack::NO_CANDIDATE_KEY);
    for (std::size_t c = 0; c < candidates; ++c) {
        const std::uint32_t key = track.candidate_key[c];
        for (std::size_t slot = slot_of(key, track.slot_mask);; slot = (slot + 1) & track.slot_mask) {
            if (track.slot_key[slot] == key)
                break;
            if (track.slot_key[slot] == PreparedTrack::NO_CANDIDATE_KEY) {
                track.slot_key[slot] = key;
                track.slot_at[slot] = track.candidate_at[c];
                break;
            }
        }
    }
}

} // namespace

void prepare_track(BlockView block, PreparedTrack& track)
{
    const std::uint8_t* start = block.data();
    const std::uint8_t* end = nullptr;
    measure_track_cycle(start, end);
    track.start = static_cast<std::size_t>(start - block.data());
    track.length = static_cast<std::size_t>(end - start);
    std::memcpy(track.copies.data(), start, track.length);
    prepare_copies(track);
}

void prepare_revolution(std::span<const std::uint8_t> revolution, PreparedTrack& track)
{
    assert(revolution.size() <= TRACK_BLOCK_SIZE);
    track.start = 0;
    track.length = revolution.size();
    if (!revolution.empty())
        std::memcpy(track.copies.data(), revolution.data(), revolution.size());
    prepare_copies(track);
}

std::size_t find_candidate(const PreparedTrack& track, std::uint32_t key)
{
    for (std::size_t s = slot_of(key, track.slot_mask);; s = (s + 1) & track.slot_mask) {
        if (track.slot_key[s] == key)
            return track.slot_at[s];
        if (track.slot_key[s] == PreparedTrack::NO_CANDIDATE_KEY)
            return 2 * track.length;
    }
}

} // namespace gcr
