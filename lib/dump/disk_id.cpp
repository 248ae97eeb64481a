// Finding a dump's disk ID: track 18's sector 0 header, or a tally of the
// IDs in every sound header of the full tracks.
#include "dump/disk_id.hpp"

#include "gcr/geometry.hpp"
#include "gcr/id_tally.hpp"

namespace rawdump {

Track18Id read_track18_id(DumpView dump)
{
    Track18Id read;
    // The index is stored before the block is looked up, so a caller learns which block was wanted
    // even when the status is block_missing.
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
    gcr::IdTally tally;
    for (const auto& block : blocks) {
        if (!block)
            continue;
        // Each block reuses the same track and census, so its headers must go into the tally
        // before the next block is prepared; only the tally carries over from block to block.
        gcr::prepare_track(*block, track);
        gcr::census_revolution(track, census);
        tally.add_sound_headers(census);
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
        // The walk stays at the dump's end once a block is missing, so no later track could
        // succeed. A dump of 35 whole blocks with pairs 2, 4 and so on to 70 stops here at track
        // 36 with n at 35.
        if (!read.bytes)
            break;
        blocks[n++] = read.bytes;
    }
    return majority_disk_id(std::span(blocks).first(n), track, census);
}

gcr::FoundId find_disk_id(std::optional<gcr::BlockView> track18, std::span<const std::optional<gcr::BlockView>> full_tracks,
                         gcr::PreparedTrack& track, gcr::Census& census)
{
    gcr::FoundId found;
    // The full tracks are prepared and tallied only when track 18 gives no ID, so one header there
    // outweighs any majority.
    if (track18 && gcr::read_disk_id(*track18, found.id) != 0)
        found.source = gcr::IdSource::track18;
    else if (const auto majority = majority_disk_id(full_tracks, track, census))
        found = {*majority, gcr::IdSource::majority};
    return found;
}

} // namespace rawdump
