// Several reads of one disk: each track laid from its sectors with the
// read's faults, and read from a start point of its own.
#include <algorithm>
#include <array>
#include <memory>

#include "dump/slots.hpp"
#include "fixture.hpp"
#include "gcr/g64_format.hpp"

namespace fixture {
namespace {

// Track times 100 plus sector stays far below 100000, so the seeds of two disks with neighbouring
// numbers do not overlap.
constexpr std::uint32_t DISK_SEED = 100000, OTHER_DATA_SEED = 900000;
// A header that names this many sectors further on names none of the track's.
constexpr int ABSENT_SECTOR_STEP = 64;
// Flipping a bit of the read's own ID, rather than using a fixed ID, makes the result differ
// whatever the read's ID is: 0x41 becomes 0x51.
constexpr std::uint8_t OTHER_ID_BITS = 0x10;
// Start points: disk_dump's for the full tracks, another walk for half tracks.
constexpr std::size_t TRACK_START_STEP = 977, HALF_TRACK_START_STEP = 613;
// The first byte behind sector 0's sync, and the distance to the next sector.
constexpr std::size_t BEHIND_FIRST_SYNC = 5, SECTOR_PITCH = SECTOR_IMAGE_SIZE + 4;

// Unique within one base as long as sector numbers stay below 100: track 18 sector 4 adds 1804.
std::uint32_t seed_of(std::uint32_t base, int track, int sector)
{
    return base + static_cast<std::uint32_t>(track * 100 + sector);
}

bool listed(const std::vector<int>& tracks, int track)
{
    return std::find(tracks.begin(), tracks.end(), track) != tracks.end();
}

// The first match wins, and an unformatted_track entry matches whatever sector is asked for. The
// pointer refers into `read.faults`, so it holds only while that vector is unchanged.
const ReadFault* fault_of(const DiskRead& read, int track, int sector)
{
    for (const ReadFault& f : read.faults)
        if (f.track == track && (f.sector == sector || f.fault == SectorFault::unformatted_track))
            return &f;
    return nullptr;
}

// Starts from a sound header and data block and changes just the one part that the fault concerns,
// so that decoding meets a single cause.
Bytes spoilt_sector(const DiskRead& read, int track, int sector)
{
    SectorBuffer data = read_disk_data_block(read, track, sector);
    HeaderBlock header = header_block(track, sector, read.id);
    bool data_sync = true;
    if (const ReadFault* f = fault_of(read, track, sector)) {
        switch (f->fault) {
        // Inverting every bit guarantees a wrong checksum, whatever the right one was.
        case SectorFault::data_checksum: data[DATA_CHECKSUM] ^= 0xFF; break;
        case SectorFault::header_checksum: header[HEADER_CHECKSUM] ^= 0xFF; break;
        case SectorFault::other_id:
            header = header_block(track, sector, {static_cast<std::uint8_t>(read.id[0] ^ OTHER_ID_BITS), read.id[1]});
            break;
        case SectorFault::no_data_sync: data_sync = false; break;
        // The header is built for the shifted number, so sector 3 is announced as 67 in an
        // otherwise sound header.
        case SectorFault::no_header: header = header_block(track, sector + ABSENT_SECTOR_STEP, read.id); break;
        case SectorFault::other_data: data = other_data_block(track, sector); break;
        case SectorFault::unformatted_track: break;
        }
    }
    return sector_image_with(header, data, data_sync);
}

// Asking for sector 0 is enough, since the fault matches every sector. A different fault listed
// earlier for sector 0 of the same track would be found instead, and the track laid out as
// formatted.
bool unformatted(const DiskRead& read, int track)
{
    const ReadFault* f = fault_of(read, track, 0);
    return f != nullptr && f->fault == SectorFault::unformatted_track;
}

// `length` must not be 0; read_dump asks only for revolutions that hold bytes. On a long track
// `start_shift` counts sectors and wraps at the sector count: with 21 sectors, a shift of 23
// starts behind the sync of sector 2.
std::size_t start_of(const DiskRead& read, int half_track, std::size_t length)
{
    const int track = half_track / 2;
    if (half_track % 2 != 0)
        return (static_cast<std::size_t>(track) * HALF_TRACK_START_STEP + read.start_shift) % length;
    // A long revolution measures only from a block that begins right behind
    // a sync: a header's.
    if (listed(read.long_tracks, track))
        return BEHIND_FIRST_SYNC + (read.start_shift % static_cast<std::size_t>(sector_count(track))) * SECTOR_PITCH;
    return (static_cast<std::size_t>(track) * TRACK_START_STEP + read.start_shift) % length;
}

} // namespace

SectorBuffer read_disk_data_block(std::uint32_t disk, int track, int sector)
{
    return disk == 0 ? disk_data_block(track, sector) : data_block(seed_of(disk * DISK_SEED, track, sector));
}

SectorBuffer read_disk_data_block(const DiskRead& read, int track, int sector)
{
    if (read.d64.empty())
        return read_disk_data_block(read.disk, track, sector);
    // Sectors lie in track order without gaps, so track 2 sector 3 is at (3 + 21) * 256 = 6144.
    // The image must reach that far, as the offset is not checked against its size.
    std::size_t at = static_cast<std::size_t>(sector) * SECTOR_DATA_SIZE;
    for (int t = 1; t < track; ++t)
        at += static_cast<std::size_t>(sector_count(t)) * SECTOR_DATA_SIZE;
    return data_block_of(std::span<const std::uint8_t, SECTOR_DATA_SIZE>(read.d64.data() + at, SECTOR_DATA_SIZE));
}

SectorBuffer other_data_block(int track, int sector)
{
    return data_block(seed_of(OTHER_DATA_SEED, track, sector));
}

// An empty result is how read_dump learns to write noise. Faults apply to full tracks only; a half
// track's revolution is returned as it is.
Bytes read_revolution(const DiskRead& read, int half_track)
{
    const int track = half_track / 2;
    std::vector<Bytes> sectors;
    if (half_track % 2 != 0) {
        if (!read.half_tracks || !listed(read.half_track_revolutions, track))
            return {};
        return half_track_revolution(track, read.id);
    }
    if (unformatted(read, track))
        return {};
    for (int s = 0; s < sector_count(track); ++s)
        sectors.push_back(spoilt_sector(read, track, s));
    // The default gap of 4 bytes is the same 4 that SECTOR_PITCH counts; with another gap,
    // start_of would no longer land behind a sync on long tracks.
    return track_from_sectors(sectors,
                              listed(read.long_tracks, track) ? LONG_REVOLUTION : zone_length(zone_of_track(track)));
}

Bytes read_dump(const DiskRead& read)
{
    std::vector<DumpBlock> blocks;
    for (int t = 1; t <= read.tracks; ++t) {
        // The half track behind a track is given the same density byte as the track.
        const auto zone = static_cast<std::uint8_t>(zone_of_track(t));
        for (const int half_track : {2 * t, 2 * t + 1}) {
            // Nothing follows the last track, so 35 tracks with half tracks give 69 blocks.
            if (half_track % 2 != 0 && (!read.half_tracks || t == read.tracks))
                break;
            const Bytes rev = read_revolution(read, half_track);
            const auto seed = static_cast<std::uint32_t>(half_track) + read.disk;
            blocks.push_back({static_cast<std::uint8_t>(half_track), zone,
                              rev.empty() ? noise_block(seed)
                                          : block_bytes(block_from_revolution(rev, start_of(read, half_track, rev.size())))});
        }
    }
    return build_dump(blocks);
}

Bytes read_disk_d64(const DiskRead& read)
{
    Bytes d64;
    for (int t = 1; t <= read.tracks; ++t)
        for (int s = 0; s < sector_count(t); ++s) {
            // Taken from the disk's data and not from spoilt_sector, which keeps the faults out of
            // the expected image.
            const SectorBuffer b = read_disk_data_block(read, t, s);
            d64.insert(d64.end(), b.begin() + DATA_FIRST, b.begin() + DATA_FIRST + SECTOR_DATA_SIZE);
        }
    return d64;
}

std::vector<DiskRead> damaged_reads()
{
    using F = SectorFault;
    // All three keep the default ID and disk 0, so they differ only by what is set below. Sector
    // 30/2 is the only one spoilt in all of them.
    std::vector<DiskRead> reads(3);
    for (DiskRead& r : reads)
        r.half_tracks = true;
    reads[0].faults = {{1, 0, F::data_checksum}, {20, 4, F::other_data}, {22, 9, F::other_data},
                       {30, 2, F::no_header},    {33, 0, F::unformatted_track}};
    reads[0].long_tracks = {2};
    reads[0].half_track_revolutions = {17};
    reads[1].faults = {{5, 3, F::no_header}, {18, 0, F::header_checksum}, {30, 2, F::data_checksum}};
    reads[1].half_track_revolutions = {5};
    reads[2].faults = {{12, 7, F::other_id}, {22, 9, F::data_checksum}, {30, 2, F::no_data_sync}};
    reads[2].half_track_revolutions = {5};
    return reads;
}

const TrackSectors& DecodedRead::track(int track) const
{
    // Indexed by the track number itself, without subtracting 1.
    return sectors->track[static_cast<std::size_t>(track)];
}

// The sectors and the revolutions come from the same choice of blocks, so both describe the same
// read of each track.
DecodedRead decode_read(const Bytes& bytes)
{
    DecodedRead r;
    const DumpView dump{bytes};
    const SlotBlocks blocks = choose_slot_blocks(dump);
    r.sectors = std::make_unique<DiskSectors>();
    decode_disk_sectors(dump, blocks, *r.sectors);
    std::array<std::uint8_t, MAX_CYCLE_LENGTH> revolution;
    for (std::size_t slot = 0; slot < G64_TRACK_SLOTS; ++slot) {
        const auto block = slot_block(dump, blocks, slot);
        const std::size_t n = block ? extract_track_cycle(revolution, *block) : 0;
        // The buffer is reused for the next slot, so its first `n` bytes are copied out here. A
        // slot without a block still adds an empty entry, which keeps the index equal to the slot
        // number.
        r.revolutions.emplace_back(revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(n));
    }
    return r;
}

} // namespace fixture
