// Merging decoded reads: the slot each G64 record is taken from, every
// sector merged by the library's rule, then the image laid out by the
// same writers that gcrdump d64 and g64 use for one read.
#include "merge_image.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <optional>

#include "d64_image.hpp"
#include "g64_image.hpp"
#include "gcr/geometry.hpp"
#include "gcr/merge.hpp"
#include "wording.hpp"

namespace gcrdump {
namespace {

const gcr::TrackSectors& track_of(const DecodedDisk& disk, int track)
{
    return disk.sectors.track[static_cast<std::size_t>(track)];
}

// The G64 slots of the merge, and for each full track 1 to 40 the read
// whose slot it took.
struct MergedSlots {
    std::array<SlotRead, gcr::G64_TRACK_SLOTS> slot;
    std::array<std::size_t, gcr::HIGHEST_DECODED_TRACK + 1> track_from{};
};

MergedSlots merge_slots(std::span<const DecodedDisk* const> reads)
{
    MergedSlots merged;
    std::vector<gcr::SlotCandidate> candidates(reads.size());
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        const bool decoded_track = is_full_track_slot(slot) && track_of_slot(slot) <= gcr::HIGHEST_DECODED_TRACK;
        for (std::size_t r = 0; r < reads.size(); ++r)
            candidates[r] = {!reads[r]->slot[slot].revolution.empty(),
                             decoded_track ? gcr::good_sectors(track_of(*reads[r], track_of_slot(slot))) : 0};
        std::optional<std::size_t> from = gcr::choose_slot_read(slot, candidates);
        // No read has a revolution here: the slot is laid out as the first
        // read with a block for it gives it (a filler with that block's
        // zone, or an empty half track), else as the first read gives it.
        if (!from) {
            const auto with_block = std::find_if(reads.begin(), reads.end(),
                                                 [&](const DecodedDisk* d) { return d->slot[slot].block.has_value(); });
            from = with_block != reads.end() ? static_cast<std::size_t>(with_block - reads.begin()) : 0;
        }
        merged.slot[slot] = reads[*from]->slot[slot];
        if (decoded_track)
            merged.track_from[static_cast<std::size_t>(track_of_slot(slot))] = *from;
    }
    return merged;
}

} // namespace

MergedImage merge_reads(std::span<const DecodedDisk* const> reads, ImageKind kind, TrackChoice tracks)
{
    assert(!reads.empty());
    MergedImage merged;
    merged.tracks = d64_tracks(tracks, std::any_of(reads.begin(), reads.end(),
                                                   [](const DecodedDisk* d) { return d->sectors.extended; }));
    merged.read_good.assign(reads.size(), 0);
    std::optional<MergedSlots> slots;
    if (kind == ImageKind::g64)
        slots = merge_slots(reads);

    // Every sector of the result, track by track as a D64 keeps them.
    std::vector<gcr::TrackSectors> result(static_cast<std::size_t>(merged.tracks));
    std::vector<gcr::SectorRead> sector;
    sector.reserve(reads.size());
    for (int t = gcr::FIRST_TRACK; t <= merged.tracks; ++t) {
        gcr::TrackSectors& track = result[static_cast<std::size_t>(t - gcr::FIRST_TRACK)];
        track.count = gcr::sectors_of_track(t);
        for (int s = 0; s < track.count; ++s) {
            sector.clear();
            for (std::size_t r = 0; r < reads.size(); ++r) {
                sector.push_back(gcr::sector_read(track_of(*reads[r], t), s));
                merged.read_good[r] += sector[r].code == gcr::SectorErrorCode::sector_ok ? 1 : 0;
            }
            gcr::MergedSector m = gcr::merge_sector(sector);
            MergedSectorFacts facts{t, s, m.from, m.code, std::move(m.codes), m.unstable};
            if (slots) {
                facts.from = slots->track_from[static_cast<std::size_t>(t)];
                facts.code = sector[facts.from].code;
            }
            const auto i = static_cast<std::size_t>(s);
            track.decode[i].code = facts.code;
            std::copy(sector[facts.from].data.begin(), sector[facts.from].data.end(), track.data[i].begin());
            merged.good += facts.code == gcr::SectorErrorCode::sector_ok ? 1 : 0;
            merged.unstable += facts.unstable ? 1 : 0;
            merged.sectors.push_back(std::move(facts));
        }
    }

    const std::string unstable = counted(merged.unstable, "unstable", "unstable");
    if (slots) {
        G64Image image = make_g64_image(slots->slot, std::nullopt);
        merged.summary = g64_summary(image) + "; tracks 1 to " + std::to_string(merged.tracks) + ": " +
                         counted(static_cast<long>(merged.sectors.size()), "sector", "sectors") + ", " +
                         std::to_string(merged.good) + " good, " + unstable;
        merged.bytes = std::move(image.bytes);
    } else {
        D64Image image = lay_d64_image(result);
        merged.summary = d64_summary(image) + ", " + unstable;
        merged.bytes = std::move(image.bytes);
    }
    return merged;
}

} // namespace gcrdump
