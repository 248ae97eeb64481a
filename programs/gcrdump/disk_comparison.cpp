// Comparing two decoded reads slot by slot. A slot where neither read has
// a revolution is left out: both decode its sectors as an unformatted
// track, so they agree there.
#include "disk_comparison.hpp"

#include "gcr/geometry.hpp"

namespace gcrdump {

DiskComparison compare_disks(const DecodedDisk& a, const DecodedDisk& b)
{
    DiskComparison c;
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        const std::vector<std::uint8_t>& ra = a.slot[slot].revolution;
        const std::vector<std::uint8_t>& rb = b.slot[slot].revolution;
        if (ra.empty() && rb.empty())
            continue;
        SlotComparison s;
        s.slot = slot;
        if (!ra.empty())
            s.length_a = ra.size();
        if (!rb.empty())
            s.length_b = rb.size();
        s.revolutions = gcr::compare_revolutions(ra, rb);
        const bool full = is_full_track_slot(slot);
        if (full && track_of_slot(slot) <= gcr::HIGHEST_DECODED_TRACK) {
            const auto t = static_cast<std::size_t>(track_of_slot(slot));
            const auto differ = gcr::differing_sectors(a.sectors.track[t], b.sectors.track[t]);
            s.sectors_differ.emplace();
            for (std::size_t n = 0; n < differ.size(); ++n)
                if (differ[n])
                    s.sectors_differ->push_back(static_cast<int>(n));
            c.sectors_differ += static_cast<int>(s.sectors_differ->size());
        }
        (full ? c.tracks : c.half_tracks) += 1;
        if (s.differs())
            (full ? c.tracks_differ : c.half_tracks_differ) += 1;
        c.slots.push_back(std::move(s));
    }
    return c;
}

} // namespace gcrdump
