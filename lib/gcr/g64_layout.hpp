// Laying out a G64 image: the header for a chosen largest track size, the
// offset table of records laid one after another in slot order, the
// records themselves, and what a full track's record keeps.
//
// Every record of an image has the same size: its 16-bit length field and
// room for the largest track the header states; a track shorter than that
// is padded with 0xFF. The classic layout keeps one record for every full
// track with room for G64_MAX_TRACK_SIZE bytes; a layout that keeps half
// tracks and long revolutions has more records or larger ones. Everything
// here fills the caller's buffers and nothing else.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "gcr/g64_format.hpp"
#include "gcr/sync.hpp"

namespace gcr {

// What pads a record after its track.
inline constexpr std::uint8_t G64_PAD_BYTE = 0xFF;
// The largest track size a header's 16-bit field can state.
inline constexpr std::size_t G64_LARGEST_STATED_SIZE = 0xFFFF;

using G64Header = std::array<std::uint8_t, G64_HEADER_SIZE>;
using G64Table = std::array<std::uint32_t, G64_TRACK_SLOTS>;

// The header: signature, version 0, `slots`, `max_track_size` low byte first.
// REQUIRES: 1 <= slots <= G64_MAX_SLOTS, max_track_size <= G64_LARGEST_STATED_SIZE.
G64Header g64_header(std::size_t slots, std::size_t max_track_size);

// Bytes of one record of a layout whose largest track is `max_track_size`.
constexpr std::size_t g64_record_size(std::size_t max_track_size)
{
    return G64_LENGTH_SIZE + max_track_size;
}

// The offset table of an image of G64_TRACK_SLOTS slots: the slots for which
// `has_record` holds get the offsets of records laid one after another, in
// slot order, from G64_FIRST_TRACK_OFFSET on, each g64_record_size bytes;
// the others get 0 (an empty slot).
// REQUIRES: max_track_size <= G64_LARGEST_STATED_SIZE.
G64Table g64_offsets(std::span<const bool, G64_TRACK_SLOTS> has_record, std::size_t max_track_size);

// Stores each of `values` in four bytes, least significant first, at the
// front of `out`.
// REQUIRES: out.size() >= G64_ENTRY_SIZE * values.size().
void store_le32(std::span<const std::uint32_t> values, std::span<std::uint8_t> out);

// Lays one record into `record`: the length of `track` (low byte first),
// its bytes, then G64_PAD_BYTE to the record's end.
// REQUIRES: G64_LENGTH_SIZE + track.size() <= record.size(),
//           track.size() <= G64_LARGEST_STATED_SIZE.
void lay_g64_record(std::span<const std::uint8_t> track, std::span<std::uint8_t> record);

// The filler of `track`, an unformatted track as the drive would see it:
// one 0xFF, then gap bytes 0x55 for the rest of one revolution at the
// track's standard zone, written to the front of `area`. Gives its length,
// that zone's capacity.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK, area.size() >= track_capacity(track).
std::size_t g64_filler(int track, std::span<std::uint8_t> area);

// What a full track's record keeps: the revolution cut out of its block
// (extract_track_cycle), only its first `max_track_size` bytes when it is
// longer, or the filler when there is no block or no revolution in it.
struct G64Track {
    std::size_t revolution = 0; // the revolution's length; 0 for none
    std::size_t length = 0;     // the bytes the record keeps
    bool filler = false;
    bool cut = false; // the revolution is longer than the record keeps
};

// What the record of full track `track` keeps of a revolution of
// `revolution` bytes that stands at the front of `area` (0: there is none):
// the revolution, its first `max_track_size` bytes, or the filler, which
// is then written to the front of `area`.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK, revolution <= area.size(),
//           track_capacity(track) <= max_track_size <= area.size().
G64Track g64_full_track_keeps(std::size_t revolution, int track, std::size_t max_track_size,
                              std::span<std::uint8_t> area);

// Fills the front of `area` with the bytes the record of full track `track`
// keeps, from `block` (none: the track is not in the dump), and says what
// they are.
// REQUIRES: FIRST_TRACK <= track <= LAST_TRACK,
//           track_capacity(track) <= max_track_size <= MAX_CYCLE_LENGTH.
G64Track g64_full_track(std::optional<BlockView> block, int track, std::size_t max_track_size,
                        std::span<std::uint8_t, MAX_CYCLE_LENGTH> area);

} // namespace gcr
