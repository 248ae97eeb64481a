// Test fixtures: tracks built from sector images, track blocks read from a
// revolution at a chosen point, and whole raw dumps built from blocks, so
// that every test states its input as a disk rather than as bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "dump/disk_sectors.hpp"
#include "dump/dump.hpp"
#include "gcr/sector.hpp"
#include "gcr/sync.hpp"

// The tests, benchmarks and fuzz corpora speak of the library's names
// unqualified, as its own modules do.
using namespace gcr;
using namespace rawdump;

namespace fixture {

using Bytes = std::vector<std::uint8_t>;

// Standard zone of a track (3 for tracks 1 to 17 ... 0 for 31 to 42), its
// revolution length in bytes, and its sector count. The fixture keeps its
// own copy of these tables, apart from the library's, so that a wrong entry
// in either shows as a failing test.
int zone_of_track(int track);
std::size_t zone_length(int zone);
int sector_count(int track);

// A sound data block (marker 0x07, checksum right) whose 256 data bytes are
// a pattern fixed by `seed`.
SectorBuffer data_block(std::uint32_t seed);
// A sound data block of the 256 bytes `data`.
SectorBuffer data_block_of(std::span<const std::uint8_t, SECTOR_DATA_SIZE> data);
// The data block of sector `sector` of track `track` on the fixture disk.
SectorBuffer disk_data_block(int track, int sector);

// One sector as the library encodes it: sync, header, gap, sync, data, gap.
Bytes sector_image(const SectorBuffer& data, int track, int sector, const DiskId& id);

// A track of the given sector images, each followed by `gap` extra bytes
// 0x55, and the last one by as many 0x55 as fill the revolution up to
// `length` (the longer gap after the last sector, where sector 0's sync
// follows). Aborts when the images do not fit.
Bytes track_from_sectors(const std::vector<Bytes>& sectors, std::size_t length, std::size_t gap = 4);

// A regular track of the fixture disk: every sector of `track` with its
// disk_data_block, laid out in `length` bytes (the zone's length by default).
Bytes regular_track(int track, const DiskId& id, std::size_t length = 0);

// The track block that a read starting `start` bytes into `revolution`
// gives: the revolution repeated through all 8192 bytes.
TrackBlock block_from_revolution(const Bytes& revolution, std::size_t start);

// One block of a dump with its track-table pair. `bytes` may be shorter than
// a block, to cut the dump short.
struct DumpBlock {
    std::uint8_t half_track;
    std::uint8_t density;
    Bytes bytes;
};
Bytes block_bytes(const TrackBlock& block);

// A half-track block as a drive reads it between two tracks: noise without
// a sync mark, fixed by `seed`.
Bytes noise_block(std::uint32_t seed);

// A raw dump: header with magic and the blocks' track table, then the blocks.
Bytes build_dump(const std::vector<DumpBlock>& blocks);

// The fixture disk as a dump: tracks 1 to `tracks` read at start offsets
// that vary by track, with the standard density bytes. With `half_tracks`
// a block of noise (no syncs) follows every full track but the last.
Bytes disk_dump(const DiskId& id, int tracks = 35, bool half_tracks = false);

// The revolutions of a G64 image, by full track (index 0 is track 1), with
// their speed zones; an empty slot gives an empty revolution.
struct G64Track {
    Bytes revolution;
    std::uint8_t speed = 0;
};
std::vector<G64Track> g64_tracks(const Bytes& g64);

// A raw dump of those tracks as a drive would read them: each revolution
// rotated to a start drawn from `seed` and repeated through its block. With
// `half_tracks` a block of noise follows every full track but the last, as
// a dump of every half track holds.
Bytes dump_from_g64(const Bytes& g64, std::uint32_t seed, bool half_tracks = false);

// The D64 image of the fixture disk: data bytes of tracks 1 to 35.
Bytes disk_d64();

// decode_sector on the revolution [start, end) prepared as it is (at most
// TRACK_BLOCK_SIZE bytes), printing to `messages` (when not null) the line
// maked64 prints for a track without syncs, "no sync for %d\n".
SectorErrorCode decode_cycle(const std::uint8_t* start, const std::uint8_t* end,
                             std::span<std::uint8_t, SECTOR_BUFFER_SIZE> buffer, int track, int sector,
                             const DiskId& id, std::FILE* messages = nullptr);

// Files and programs.
void write_file(const std::filesystem::path& path, const Bytes& bytes);
Bytes read_file(const std::filesystem::path& path);

struct RunResult {
    int status = 0;  // exit status, 0 to 255
    std::string out; // standard output
    std::string err; // standard error
};
// Where a run's standard output goes: captured into RunResult::out, or a
// console that is gone: a full device, a pipe whose reader has already
// closed it, or no descriptor at all (as `>&-` leaves it).
enum class Output { captured, full_device, closed_pipe, closed };
// Runs `program` with `args` in directory `cwd`, capturing standard error
// and, unless `output` says otherwise, standard output. The program starts
// with SIGPIPE at its default, whatever the test process does with it.
RunResult run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::filesystem::path& cwd, Output output = Output::captured);

// A fresh, empty directory for one test, removed by the destructor.
struct TempDir {
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    std::filesystem::path path;
};

// The blocks of the fixture disk as disk_dump lays them out, for tests that
// replace or cut some of them before building the dump.
std::vector<DumpBlock> disk_blocks(const DiskId& id, int tracks = 35, bool half_tracks = false);

// The block of full track `track` read from `revolution` at the start offset
// that disk_dump uses for that track, with the track's standard density.
DumpBlock track_block(int track, const Bytes& revolution);

// A half track's own revolution, as copy protections write them between
// two tracks: sectors that name track `track`, with data of their own, in a
// revolution 37 bytes longer than the track's zone gives, so that it is
// told apart from its neighbours by content and length.
Bytes half_track_revolution(int track, const DiskId& id);

// A dump of every half track of tracks 1 to `tracks` (pairs 2, 3, 4, ...):
// the full tracks as disk_blocks lays them out, and each half track t.5
// read from half_track_revolution(t), its density byte the zone after the
// track's own (so a speed entry taken from the wrong pair shows).
std::vector<DumpBlock> every_half_track_blocks(const DiskId& id, int tracks);

// The disk `d64` (174848 or 196608 bytes: 35 or 40 tracks, no error bytes)
// encoded by the fixture's own sector encoder into a dump of whole tracks:
// every sector a sound data block of its 256 bytes under a header with `id`.
Bytes dump_from_d64(const Bytes& d64, const DiskId& id);

// The D64 image of the fixture disk of `tracks` tracks: data bytes only.
Bytes disk_d64_of(int tracks);

// Runs `program` as run() does, with standard input read from `input`
// (when not empty) and with a file-size limit of `file_size_limit` bytes
// (when not 0; SIGXFSZ ignored, so an oversized write fails with EFBIG).
RunResult run_with(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::filesystem::path& input,
                   std::size_t file_size_limit = 0, Output output = Output::captured);

// Every file and directory below `root`, as paths relative to it, sorted.
std::vector<std::string> listing(const std::filesystem::path& root);

} // namespace fixture

namespace fixture {

// Bytes that hold no sync mark (never 0xFF, never both low bits set) and do
// not repeat: the weak signal between tracks, or filler between blocks.
Bytes syncless_noise(std::size_t size, std::uint32_t seed);

// `revolution` rotated to begin at its byte `start`.
Bytes rotated(const Bytes& revolution, std::size_t start);

// The 8 bytes of a sound header block: marker, checksum, sector, track, ID
// byte 1, ID byte 0, 0x0F, 0x0F.
using HeaderBlock = std::array<std::uint8_t, 8>;
HeaderBlock header_block(int track, int sector, const DiskId& id);

// A sector image laid out as sector_image, but carrying `header` exactly as
// given (faults included); without `data_sync` the sync in front of the
// data block is gap bytes instead.
Bytes sector_image_with(const HeaderBlock& header, const SectorBuffer& data, bool data_sync = true);

// A temporary stream holding `bytes`, positioned at its start; closed by the
// caller.
std::FILE* stream_of(const Bytes& bytes);
// Everything written to `stream` so far.
std::string text_of(std::FILE* stream);

} // namespace fixture

// ---- Several reads of one disk ---------------------------------------------

namespace fixture {

// How one read spoils a sector of its disk, and what decoding it gives.
enum class SectorFault {
    data_checksum,     // the data block's checksum byte wrong: 5, the data bytes as written
    header_checksum,   // the header block's checksum wrong: 9
    other_id,          // a sound header of another disk ID: 11
    no_data_sync,      // no sync in front of the data block: 4
    no_header,         // the header names a sector the track lacks: 2, the blank data block
    other_data,        // a sound data block of other data: good (1), but not the disk's
    unformatted_track, // the whole block noise without a sync (the sector is not read): all 3
};

struct ReadFault {
    int track;
    int sector;
    SectorFault fault;
};

// Revolutions of this length are longer than the classic G64 record keeps
// (7928 bytes) and still measure from a block that begins behind a sync.
inline constexpr std::size_t LONG_REVOLUTION = 8000;

// One read of a disk, as a drive and its dumper give it. A read of another
// disk has another `disk` and `id`; one of another disk with the same ID
// another `disk` alone.
struct DiskRead {
    DiskId id = {0x41, 0x42};
    // The disk's data: 0 is the fixture disk (disk_data_block, disk_d64),
    // any other number a disk of its own, with its own data and disk name.
    std::uint32_t disk = 0;
    // When not empty, the disk's data instead: a D64 image of at least
    // `tracks` tracks (no error bytes), such as another tool writes.
    Bytes d64;
    int tracks = 35;
    // The sectors this read spoils; one fault per sector, the first listed.
    std::vector<ReadFault> faults;
    // A block for every half track between the tracks (pairs 2, 3, 4, ...):
    // noise, but for the tracks t listed here, whose t.5 block carries a
    // revolution of its own (half_track_revolution).
    bool half_tracks = false;
    std::vector<int> half_track_revolutions;
    // Full tracks laid in LONG_REVOLUTION bytes instead of their zone's.
    std::vector<int> long_tracks;
    // Every block read this many bytes further into its revolution than
    // disk_dump reads it (sectors further on for long tracks): the same
    // revolutions from other start points.
    std::size_t start_shift = 0;
};

// The data block of a sector of disk `disk` (disk 0: disk_data_block).
SectorBuffer read_disk_data_block(std::uint32_t disk, int track, int sector);
// The data block of a sector of the read's disk: from its `d64`, else as
// read_disk_data_block gives it for its `disk`.
SectorBuffer read_disk_data_block(const DiskRead& read, int track, int sector);
// The sound data block that the other_data fault puts in a sector.
SectorBuffer other_data_block(int track, int sector);

// The revolution `read` lays for a half-track number (2 t for track t,
// 2 t + 1 for t.5), faults included, before it is read from a start
// point; empty where the block is noise. A half track's revolution is
// half_track_revolution(t, read.id).
Bytes read_revolution(const DiskRead& read, int half_track);
// The read as a dump.
Bytes read_dump(const DiskRead& read);
// The D64 image of the read's disk, as no fault spoils it: the data bytes
// of tracks 1 to read.tracks (its `d64` cut to them, when given).
Bytes read_disk_d64(const DiskRead& read);

// Three reads of the fixture disk, each damaged where the others are not,
// each with a block for every half track:
//
// | where          | read 0            | read 1            | read 2          |
// |----------------|-------------------|-------------------|-----------------|
// | 1/0            | data_checksum     |                   |                 |
// | 5/3            |                   | no_header         |                 |
// | 12/7           |                   |                   | other_id        |
// | 18/0           |                   | header_checksum   |                 |
// | 20/4           | other_data        |                   |                 |
// | 22/9           | other_data        |                   | data_checksum   |
// | 30/2           | no_header         | data_checksum     | no_data_sync    |
// | track 33       | unformatted_track |                   |                 |
// | track 2        | long revolution   |                   |                 |
// | half track 5.5 | noise             | revolution        | revolution      |
// | half track 17.5| revolution        | noise             | noise           |
//
// 18/0 is the directory sector: read 1 still gives the disk ID (the ID
// search does not test the header checksum) but no disk name. 20/4 is good
// in all three reads with two data; 22/9 good in two with one data each.
std::vector<DiskRead> damaged_reads();

// A dump decoded as gcrdump decodes one: the disk's sectors from the blocks
// chosen for the full tracks, and each slot's revolution as
// extract_track_cycle cuts and rotates it (empty where none).
struct DecodedRead {
    std::unique_ptr<DiskSectors> sectors;
    std::vector<Bytes> revolutions; // by G64 slot
    // Track `track`'s sectors. REQUIRES: 1 <= track <= 40.
    const TrackSectors& track(int track) const;
};
DecodedRead decode_read(const Bytes& dump);

} // namespace fixture

namespace fixture {

// A G64 image laid out as the classic writers lay it out: the header with
// `slots.size()` slots and `max_track_size`, the offset and speed tables,
// then one record of 2 + max_track_size bytes (the length, the
// revolution, 0xFF to the end) for each slot with a revolution, in slot
// order (a revolution longer than the maximum makes its record longer).
// A slot whose revolution is empty gets offset 0 and its speed.
struct G64Slot {
    Bytes revolution;
    std::uint32_t speed = 0;
};
Bytes build_g64(const std::vector<G64Slot>& slots, std::size_t max_track_size = 7928);

// The fixture disk as a G64 of 84 slots: tracks 1 to `tracks` as
// regular_track lays them out, with their standard zones; the other slots
// empty.
Bytes disk_g64(const DiskId& id, int tracks = 35);

// Where a G64's fields are: the offset and speed entries of `slot` in an
// image of `slot_count` slots.
std::size_t g64_offset_entry(std::size_t slot);
std::size_t g64_speed_entry(std::size_t slot_count, std::size_t slot);
// Little-endian fields written into an image.
void put_le16(Bytes& bytes, std::size_t at, std::uint32_t value);
void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value);
std::uint32_t get_le32(const Bytes& bytes, std::size_t at);

} // namespace fixture

namespace fixture {

// `size` bytes of file content fixed by `seed`, for files written onto a disk.
Bytes file_bytes(std::size_t size, std::uint32_t seed);

} // namespace fixture

namespace fixture {

// Byte offset of a sector in a D64 image, by the fixture's own sector counts.
std::size_t d64_offset(int track, int sector);

// A D64 image of a disk formatted by the DOS with files written onto it,
// for the directory and its checks.
struct D64File {
    std::string name;          // written as its bytes, padded with 0xA0
    std::uint8_t type = 0x82;  // closed PRG
    Bytes bytes;               // at least one byte
    std::uint8_t record_length = 0; // a REL file's (type 0x84)
};
struct BuiltD64 {
    Bytes image;
    // Each file's data chain and (REL) side-sector chain, as (track, sector).
    std::vector<std::vector<std::pair<int, int>>> chains, side_chains;
    // Where each directory entry's 32 bytes are in the image.
    std::vector<std::size_t> entry_at;
};
// The BAM on track 18 sector 0 (disk name `name`, ID "ab", every sector
// used marked so), the directory from track 18 sector 1 on (sectors 1, 4,
// 7, ... as the files need), the files' sectors one after another from
// track 1 sector 0 on past track 18, the last sector's index the last byte
// used; a REL file gets one side sector per 120 data blocks behind its data.
BuiltD64 build_d64(const std::vector<D64File>& files, int tracks = 35, const std::string& name = "fixture");

} // namespace fixture

#include "gcr/revolution.hpp"

namespace fixture {

// The sectors of a dump's tracks 1 to 35 as the D64 converter decodes them:
// the walk's blocks, each revolution measured, against the ID of track 18
// (which the dump must hold).
std::vector<TrackSectors> dump_track_sectors(const Bytes& dump);

// The revolutions of a dump's full tracks as measured in the walk's blocks;
// the spans point into `dump`.
FullTrackRevolutions dump_revolutions(const Bytes& dump);

} // namespace fixture
