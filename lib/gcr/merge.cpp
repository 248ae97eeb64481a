// Merging reads: the majority of the good reads' data per sector, the most
// telling failure where no read is good, the read with the most good
// sectors per slot, and the test that the reads are of one disk.
#include "gcr/merge.hpp"

#include <algorithm>
#include <cassert>

#include "gcr/g64_format.hpp"

namespace gcr {
namespace {

// The failures in the order a merged sector prefers them: the one that
// kept the most of the sector first. A data block read whole but for its
// checksum holds the sector's data, perhaps with a bit or two wrong; a
// header of another disk or with a bad checksum still found its data
// block; without a data block, a header, or any sync, nothing of the
// sector was read.
constexpr std::array FAILURE_ORDER = {
    SectorErrorCode::data_checksum_error, SectorErrorCode::id_mismatch,      SectorErrorCode::header_checksum_error,
    SectorErrorCode::data_not_found,      SectorErrorCode::header_not_found, SectorErrorCode::no_sync,
};

// Lower is better; a code outside the order comes after all of it.
std::size_t failure_rank(SectorErrorCode code)
{
    return static_cast<std::size_t>(std::find(FAILURE_ORDER.begin(), FAILURE_ORDER.end(), code) - FAILURE_ORDER.begin());
}

bool same_data(const SectorRead& a, const SectorRead& b)
{
    return std::equal(a.data.begin(), a.data.end(), b.data.begin());
}

bool good(const SectorRead& r)
{
    return r.code == SectorErrorCode::sector_ok;
}

bool full_track_with_sectors(std::size_t slot)
{
    const int half_track = g64_half_track_of_slot(slot);
    return half_track % 2 == 0 && half_track / 2 <= HIGHEST_DECODED_TRACK;
}

} // namespace

MergedSector merge_sector(std::span<const SectorRead> reads)
{
    assert(!reads.empty());
    MergedSector merged;
    merged.codes.reserve(reads.size());
    for (const SectorRead& r : reads)
        merged.codes.push_back(r.code);

    // Each distinct data of the good reads is counted once, at the first
    // read that gives it; the first of the largest count wins.
    std::size_t best_count = 0, distinct = 0;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!good(reads[i]))
            continue;
        const auto earlier = reads.first(i);
        if (std::any_of(earlier.begin(), earlier.end(),
                        [&](const SectorRead& r) { return good(r) && same_data(r, reads[i]); }))
            continue;
        ++distinct;
        const auto later = reads.subspan(i);
        const auto count = static_cast<std::size_t>(std::count_if(
            later.begin(), later.end(), [&](const SectorRead& r) { return good(r) && same_data(r, reads[i]); }));
        if (count > best_count) {
            best_count = count;
            merged.from = i;
        }
    }
    if (distinct != 0) {
        merged.code = SectorErrorCode::sector_ok;
        merged.unstable = distinct > 1;
        return merged;
    }

    for (std::size_t i = 1; i < reads.size(); ++i)
        if (failure_rank(reads[i].code) < failure_rank(reads[merged.from].code))
            merged.from = i;
    merged.code = reads[merged.from].code;
    return merged;
}

std::optional<std::size_t> choose_slot_read(std::size_t slot, std::span<const SlotCandidate> reads)
{
    const bool by_good_sectors = full_track_with_sectors(slot);
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < reads.size(); ++i) {
        if (!reads[i].has_revolution)
            continue;
        if (!chosen)
            chosen = i;
        else if (by_good_sectors && reads[i].good_sectors > reads[*chosen].good_sectors)
            chosen = i;
        if (!by_good_sectors)
            break;
    }
    return chosen;
}

static_assert(DISK_NAME_OFFSET + DISK_NAME_LENGTH <= SECTOR_DATA_SIZE);

DiskName disk_name(std::span<const std::uint8_t, SECTOR_DATA_SIZE> directory_sector)
{
    DiskName name{};
    std::copy_n(directory_sector.begin() + DISK_NAME_OFFSET, DISK_NAME_LENGTH, name.begin());
    return name;
}

bool one_disk(std::span<const ReadIdentity> reads)
{
    const ReadIdentity* named = nullptr;
    for (const ReadIdentity& r : reads) {
        if (!r.id || *r.id != *reads.front().id)
            return false;
        if (r.name) {
            if (named != nullptr && *r.name != *named->name)
                return false;
            named = &r;
        }
    }
    return true;
}

} // namespace gcr
