// The disk ID as the headers of a disk tell it, when the directory track
// does not: the ID that most sound header blocks carry.
//
// Every header block names the disk ID it was formatted with. On a disk
// whose track 18 is unreadable the other tracks still know it: the tally
// counts the IDs of the sound headers (checksum right) met on the tracks,
// and the ID met most often wins, the first met among equals. A damaged or
// mixed disk holds a few distinct IDs; the tally tells MAX_DISTINCT_IDS of
// them apart and passes over any beyond.
#pragma once

#include <array>
#include <cstddef>
#include <optional>

#include "gcr/census.hpp"
#include "gcr/sector.hpp"

namespace gcr {

// Where the ID that sectors are decoded against came from: the first header
// of track 18 sector 0, the majority of sound headers, or nowhere (00 00).
enum class IdSource { track18, majority, none };
// How reports name a source: "track 18", "majority of headers", "none".
const char* id_source_name(IdSource source);

// A disk ID with where it came from.
struct FoundId {
    DiskId id{};
    IdSource source = IdSource::none;
};

inline constexpr std::size_t MAX_DISTINCT_IDS = 64;

struct IdTally {
    std::size_t distinct = 0;
    std::array<DiskId, MAX_DISTINCT_IDS> id{};
    std::array<int, MAX_DISTINCT_IDS> count{};

    // Counts `seen` once.
    void add(const DiskId& seen);
    // Counts the ID of every sound header of `census`.
    void add_sound_headers(const Census& census);
    // The ID counted most often, the first counted among equals; nothing
    // when none was counted.
    std::optional<DiskId> most() const;
};

} // namespace gcr
