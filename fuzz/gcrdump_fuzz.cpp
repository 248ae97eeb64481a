// gcrdump's reading of an input, in memory, on any input: the common step
// that tells a dump from a G64 image, the slot choice or the image's
// records, the decoded disk and both images. Besides surviving, an input
// that is read must give images of the layouts the rules allow: a G64 of
// 684 bytes of tables and one record of 2 + its largest track size per
// slot that is not empty, that size from 7928 to 8184 for a dump (to the
// header's 16-bit limit for a G64's records), every speed entry a zone,
// every offset inside the image; a D64 of 35 or 40 tracks with or without
// error bytes, whose error bytes are its codes. Two reads that are the
// same input merge into the images of the one read, with no sector
// unstable, and compare identical.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "d64_image.hpp"
#include "disk.hpp"
#include "disk_comparison.hpp"
#include "g64_image.hpp"
#include "gcr/g64_layout.hpp"
#include "input_source.hpp"
#include "merge_image.hpp"

namespace {

void check(bool holds)
{
    if (!holds)
        std::abort();
}

std::uint32_t le32(const std::vector<std::uint8_t>& b, std::size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    support::LoadedDump file;
    file.bytes.assign(data, data + size);
    gcrdump::LoadedInput input;
    std::string error;
    if (!gcrdump::take_input(std::move(file), input, error)) {
        check(!error.empty());
        return 0;
    }
    const auto disk = std::make_unique<gcrdump::DecodedDisk>();
    gcrdump::decode_disk(input, {true, true}, *disk);

    const gcrdump::G64Image g64 = gcrdump::make_g64_image(disk->slot, std::nullopt);
    const std::size_t largest =
        input.kind == gcrdump::InputKind::dump ? gcr::MAX_CYCLE_LENGTH : gcr::G64_LARGEST_STATED_SIZE;
    check(g64.max_track_size >= gcr::G64_MAX_TRACK_SIZE && g64.max_track_size <= largest);
    std::size_t records = 0;
    for (std::size_t slot = 0; slot < gcr::G64_TRACK_SLOTS; ++slot) {
        const std::uint32_t offset = le32(g64.bytes, gcr::G64_HEADER_SIZE + 4 * slot);
        const std::uint32_t speed = le32(g64.bytes, gcr::G64_HEADER_SIZE + gcr::G64_TABLE_SIZE + 4 * slot);
        check(speed <= gcr::G64_HIGHEST_ZONE_ENTRY);
        check(gcrdump::is_full_track_slot(slot) ? offset != 0 : true);
        if (offset == 0)
            continue;
        ++records;
        check(offset + 2 + g64.max_track_size <= g64.bytes.size());
        check((g64.bytes[offset] | (g64.bytes[offset + 1] << 8)) <= static_cast<int>(g64.max_track_size));
    }
    check(g64.bytes.size() == gcr::G64_FIRST_TRACK_OFFSET + records * (2 + g64.max_track_size));

    const gcrdump::D64Image d64 = gcrdump::make_d64_image(*disk, gcrdump::TrackChoice::in_use);
    const std::size_t sectors = d64.codes.size();
    check(sectors == 683 || sectors == 768);
    check(d64.bytes.size() == sectors * 256 || d64.bytes.size() == sectors * 257);
    if (d64.bytes.size() == sectors * 257)
        for (std::size_t s = 0; s < sectors; ++s)
            check(d64.bytes[sectors * 256 + s] == d64.codes[s]);

    const gcrdump::DecodedDisk* twice[] = {disk.get(), disk.get()};
    const gcrdump::MergedImage merged_d64 =
        gcrdump::merge_reads(twice, gcrdump::ImageKind::d64, gcrdump::TrackChoice::in_use);
    check(merged_d64.bytes == d64.bytes && merged_d64.unstable == 0 && merged_d64.good == d64.good);
    check(merged_d64.read_good[0] == d64.good && merged_d64.read_good[1] == d64.good);
    const gcrdump::MergedImage merged_g64 =
        gcrdump::merge_reads(twice, gcrdump::ImageKind::g64, gcrdump::TrackChoice::in_use);
    check(merged_g64.bytes == g64.bytes && merged_g64.unstable == 0);
    for (const gcrdump::MergedSectorFacts& s : merged_g64.sectors)
        check(s.from == 0 && !s.notable() == (s.code == gcr::SectorErrorCode::sector_ok));
    check(gcrdump::compare_disks(*disk, *disk).identical());
    return 0;
}
