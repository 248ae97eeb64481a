// The G64 image of a decoded disk: every slot the dump can fill, nothing
// cropped unless a largest track size is asked for.
//
// A slot whose block gives a revolution keeps it, with the zone of the
// block's own pair as its speed entry; a full track without one gets the
// filler; a half track without one stays empty (offset 0, speed 0). The
// header's largest track size is the larger of 7928 and the longest
// revolution, or the size asked for, which cuts longer revolutions to
// their first bytes. The records follow the tables in slot order, one per
// slot that is not empty, each of 2 + that size bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "disk.hpp"
#include "gcr/g64_format.hpp"

namespace gcrdump {

struct G64SlotFacts {
    std::optional<std::size_t> block;
    int zone = 0;                      // the speed entry
    std::optional<std::size_t> length; // the record's length; nothing for an empty slot
    std::size_t revolution = 0;        // the revolution's own length, 0 for none
    bool filler = false;
    bool cut = false;
};

struct G64Image {
    std::vector<std::uint8_t> bytes;
    std::array<G64SlotFacts, gcr::G64_TRACK_SLOTS> slot;
    std::size_t max_track_size = gcr::G64_MAX_TRACK_SIZE;
    int tracks = 0;      // full-track records
    int fillers = 0;
    int half_tracks = 0; // half-track records
    std::size_t longest = 0;
    // Every full track 1 to 35 has a revolution and nothing was cut.
    bool clean = false;
};

// The G64 image of the slots of a disk decoded with its revolutions (or
// of slots taken from several such disks).
// REQUIRES: no revolution longer than G64_LARGEST_STATED_SIZE;
//           max_track_size, when given, from 7692 to 8184.
G64Image make_g64_image(const std::array<SlotRead, gcr::G64_TRACK_SLOTS>& slots,
                        std::optional<std::size_t> max_track_size);

// What the image holds, as a summary line tells it: "42 tracks (3
// fillers), 12 half tracks, longest revolution 7702".
std::string g64_summary(const G64Image& image);

} // namespace gcrdump
