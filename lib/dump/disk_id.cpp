// Finding a dump's disk ID: track 18's sector 0 header, or a tally of the
// IDs in every sound header of the full tracks.
#include "dump/disk_id.hpp"

#include <array>

#include "gcr/geometry.hpp"

namespace rawdump {
namespace {

// Distinct IDs told apart by the tally; a disk holds one, a damaged or
// mixed one a few.
constexpr std::size_t MAX_DISTINCT_IDS = 64;

struct IdTally {
    std::size_t distinct = 0;
    std::array<gcr::DiskId, MAX_DISTINCT_IDS> id{};
    std::array<int, MAX_DISTINCT_IDS> count{};

    void add(const gcr::DiskId& seen)
    {
        for (std::size_t i = 0; i < distinct; ++i)
            if (id[i] == seen) {
                ++count[i];
                return;
            }
        if (distinct < MAX_DISTINCT_IDS) {
            id[distinct] = seen;
            count[distinct++] = 1;
        }
    }
    std::optional<gcr::DiskId> most() const
    {
        int best = 0;
        std::optional<gcr::DiskId> out;
        for (std::size_t i = 0; i < distinct; ++i)
            if (count[i] > best) {
                best = count[i];
                out = id[i];
            }
        return out;
    }
};

} // namespace

Track18Id read_track18_id(DumpView dump)
{
    Track18Id read;
    read.block = track18_block_index(dump);
    const auto block = dump_block(dump, read.block);
    if (!block)
        read.status = Track18IdStatus::block_missing;
    else if (gcr::read_disk_id(*block, read.id) == 0)
        read.status = Track18IdStatus::no_header;
    else
        read.status = Track18IdStatus::found;
    return read;
}

std::optional<gcr::DiskId> track18_disk_id(DumpView dump)
{
    const Track18Id read = read_track18_id(dump);
    if (read.status != Track18IdStatus::found)
        return std::nullopt;
    return read.id;
}

std::optional<gcr::DiskId> majority_disk_id(std::span<const std::optional<gcr::BlockView>> blocks,
                                            gcr::PreparedTrack& track, gcr::Census& census)
{
    IdTally tally;
    for (const auto& block : blocks) {
        if (!block)
            continue;
        gcr::prepare_track(*block, track);
        gcr::census_revolution(track, census);
        for (int i = 0; i < census.headers; ++i) {
            const gcr::HeaderSeen& h = census.header[static_cast<std::size_t>(i)];
            if (h.sound)
                tally.add(h.id);
        }
    }
    return tally.most();
}

std::optional<gcr::DiskId> majority_disk_id(DumpView dump, gcr::PreparedTrack& track, gcr::Census& census)
{
    std::array<std::optional<gcr::BlockView>, gcr::LAST_TRACK> blocks;
    std::size_t n = 0;
    TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        const TrackRead read = read_track_block(dump, walk, t);
        if (!read.bytes)
            break;
        blocks[n++] = read.bytes;
    }
    return majority_disk_id(std::span(blocks).first(n), track, census);
}

const char* id_source_name(IdSource source)
{
    switch (source) {
    case IdSource::track18: return "track 18";
    case IdSource::majority: return "majority of headers";
    case IdSource::none: break;
    }
    return "none";
}

FoundDiskId find_disk_id(std::optional<gcr::BlockView> track18, std::span<const std::optional<gcr::BlockView>> full_tracks,
                         gcr::PreparedTrack& track, gcr::Census& census)
{
    FoundDiskId found;
    if (track18 && gcr::read_disk_id(*track18, found.id) != 0)
        found.source = IdSource::track18;
    else if (const auto majority = majority_disk_id(full_tracks, track, census))
        found = {*majority, IdSource::majority};
    return found;
}

} // namespace rawdump
