// Decoding a dump's disk: the ID first, then each full track prepared once
// and its sectors decoded against that ID; what tells the disk of a read.
#include "dump/disk_sectors.hpp"

#include <cassert>
#include <memory>

#include "gcr/census.hpp"
#include "gcr/g64_format.hpp"
#include "gcr/track.hpp"

namespace rawdump {

void decode_disk_sectors(DumpView dump, const SlotBlocks& blocks, DiskSectors& out)
{
    assert(read_dump_header(dump) == DumpHeaderStatus::ok);
    const auto track = std::make_unique<gcr::PreparedTrack>();
    const auto census = std::make_unique<gcr::Census>();

    std::array<std::optional<gcr::BlockView>, gcr::LAST_TRACK> full;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t)
        full[static_cast<std::size_t>(t - 1)] = slot_block(dump, blocks, gcr::g64_slot_of_track(t));
    // The ID search uses track and census as work space, so it has to finish before the loop below
    // prepares its own tracks in them.
    out.id = find_disk_id(full[gcr::DIRECTORY_TRACK - 1], full, *track, *census);

    // The loop only ever sets this flag, so an out that is used again must start from false.
    out.extended = false;
    for (int t = gcr::FIRST_TRACK; t <= gcr::HIGHEST_DECODED_TRACK; ++t) {
        const auto& block = full[static_cast<std::size_t>(t - 1)];
        // Without a block, an empty revolution still replaces what the previous pass left in
        // track; otherwise the sectors of that earlier track would be decoded again under this
        // number.
        if (block)
            gcr::prepare_track(*block, *track);
        else
            gcr::prepare_revolution({}, *track);
        if (t > gcr::STANDARD_TRACKS && gcr::holds_own_header(*track, t, *census))
            out.extended = true;
        gcr::decode_track_sectors(*track, t, out.id.id, out.track[static_cast<std::size_t>(t)]);
    }
}

gcr::ReadIdentity disk_identity(const DiskSectors& sectors)
{
    gcr::ReadIdentity identity;
    // Without a source the ID is a mere 00 00, which would make unrelated disks look alike, so the
    // identity is left without one.
    if (sectors.id.source != gcr::IdSource::none)
        identity.id = sectors.id.id;
    const gcr::TrackSectors& directory = sectors.track[gcr::DIRECTORY_TRACK];
    const gcr::SectorRead first = gcr::sector_read(directory, 0);
    if (first.code == gcr::SectorErrorCode::sector_ok)
        identity.name = gcr::disk_name(first.data);
    return identity;
}

} // namespace rawdump
