// The G64 layout's pieces: header, offset table, little-endian tables,
// records and fillers.
#include "gcr/g64_layout.hpp"

#include <algorithm>
#include <cassert>

namespace gcr {
namespace {

// Builds the pieces of a G64 image in buffers the caller owns. The header and offset table
// describe records of one common size, store_le32 turns a table into file bytes, and
// lay_g64_record writes a single record. A full track's bytes come from g64_full_track, which cuts
// a revolution out of a block and leaves g64_full_track_keeps to choose between all of it, its
// front part and a filler. Limits are asserted, not reported, so callers must meet them
// beforehand.
constexpr std::uint8_t FILLER_GAP_BYTE = 0x55;
constexpr std::uint8_t FILLER_FIRST_BYTE = 0xFF;
constexpr unsigned BITS_PER_BYTE = 8;

} // namespace

G64Header g64_header(std::size_t slots, std::size_t max_track_size)
{
    assert(slots >= 1 && slots <= G64_MAX_SLOTS && max_track_size <= G64_LARGEST_STATED_SIZE);
    G64Header header{};
    std::copy(G64_SIGNATURE.begin(), G64_SIGNATURE.end(), header.begin());
    header[G64_VERSION_AT] = G64_VERSION;
    header[G64_SLOTS_AT] = static_cast<std::uint8_t>(slots);
    header[G64_MAX_TRACK_SIZE_AT] = static_cast<std::uint8_t>(max_track_size & 0xFF);
    header[G64_MAX_TRACK_SIZE_AT + 1] = static_cast<std::uint8_t>(max_track_size >> BITS_PER_BYTE);
    return header;
}

G64Table g64_offsets(std::span<const bool, G64_TRACK_SLOTS> has_record, std::size_t max_track_size)
{
    assert(max_track_size <= G64_LARGEST_STATED_SIZE);
    G64Table offsets{};
    std::size_t next = G64_FIRST_TRACK_OFFSET;
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot) {
        if (!has_record[slot])
            continue;
        // The offset advances only for slots with a record. With a maximum of 7928 and records in
        // slots 0 and 2, these get 684 and 684 + 7930 = 8614, and slot 1 stays 0.
        offsets[slot] = static_cast<std::uint32_t>(next);
        next += g64_record_size(max_track_size);
    }
    return offsets;
}

void store_le32(std::span<const std::uint32_t> values, std::span<std::uint8_t> out)
{
    assert(out.size() >= G64_ENTRY_SIZE * values.size());
    // Shifting makes the result independent of the host's byte order: 684 (0x2AC) is stored as AC
    // 02 00 00.
    for (std::size_t i = 0; i < values.size(); ++i)
        for (std::size_t b = 0; b < G64_ENTRY_SIZE; ++b)
            out[G64_ENTRY_SIZE * i + b] = static_cast<std::uint8_t>(values[i] >> (BITS_PER_BYTE * b));
}

void lay_g64_record(std::span<const std::uint8_t> track, std::span<std::uint8_t> record)
{
    assert(G64_LENGTH_SIZE + track.size() <= record.size() && track.size() <= G64_LARGEST_STATED_SIZE);
    record[0] = static_cast<std::uint8_t>(track.size() & 0xFF);
    record[1] = static_cast<std::uint8_t>(track.size() >> BITS_PER_BYTE);
    const auto after = std::copy(track.begin(), track.end(), record.begin() + G64_LENGTH_SIZE);
    // The padding is not counted in the length field, so a reader does not take it for track data.
    std::fill(after, record.end(), G64_PAD_BYTE);
}

std::size_t g64_filler(int track, std::span<std::uint8_t> area)
{
    const auto capacity = static_cast<std::size_t>(track_capacity(track));
    assert(area.size() >= capacity);
    std::fill_n(area.begin(), capacity, FILLER_GAP_BYTE);
    area[0] = FILLER_FIRST_BYTE;
    return capacity;
}

G64Track g64_full_track_keeps(std::size_t revolution, int track, std::size_t max_track_size,
                              std::span<std::uint8_t> area)
{
    assert(revolution <= area.size());
    assert(static_cast<std::size_t>(track_capacity(track)) <= max_track_size && max_track_size <= area.size());
    G64Track out;
    out.revolution = revolution;
    // The revolution stays 0 while length becomes the filler's size, so the two fields differ
    // here.
    if (revolution == 0) {
        out.length = g64_filler(track, area);
        out.filler = true;
    } else {
        // Cutting moves no bytes: a revolution of 8000 with a maximum of 7928 keeps 8000 in
        // revolution and sets length to 7928.
        out.cut = revolution > max_track_size;
        out.length = out.cut ? max_track_size : revolution;
    }
    return out;
}

G64Track g64_full_track(std::optional<BlockView> block, int track, std::size_t max_track_size,
                        std::span<std::uint8_t, MAX_CYCLE_LENGTH> area)
{
    const std::size_t revolution = block ? extract_track_cycle(area, *block) : 0;
    return g64_full_track_keeps(revolution, track, max_track_size, area);
}

} // namespace gcr
