// Finding a dump's disk ID: track 18's sector 0 header, or a tally of the
// IDs in every sound header of the full tracks.
#include "dump/disk_id.hpp"

#include "gcr/geometry.hpp"
#include "gcr/id_tally.hpp"

namespace rawdump {

std::optional<gcr::DiskId> track18_disk_id(DumpView dump)
{
    const auto block = dump_block(dump, track18_block_index(dump));
    gcr::DiskId id{};
    if (!block || gcr::read_disk_id(*block, id) == 0)
        return std::nullopt;
    return id;
}

std::optional<gcr::DiskId> majority_disk_id(DumpView dump, gcr::PreparedTrack& track, gcr::Census& census)
{
    gcr::IdTally tally;
    TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        const TrackRead read = read_track_block(dump, walk, t);
        if (!read.bytes)
            break;
        gcr::prepare_track(*read.bytes, track);
        gcr::census_revolution(track, census);
        tally.add_sound_headers(census);
    }
    return tally.most();
}

} // namespace rawdump
