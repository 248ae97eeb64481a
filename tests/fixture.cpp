/*
 * Builds repeatable disk data for tests and runs programs in a child process to collect what they
 * print. Sector contents come from a seeded generator, are encoded into sector images, joined with
 * gaps into one track revolution, and cut into fixed-size blocks that form a raw dump. The G64 and
 * D64 builders draw on the same seeded sectors, so a converted dump can be compared byte for byte
 * with an image built directly. Further helpers go the other way, turning G64 or D64 bytes into
 * dumps and reading sectors or revolutions back out. The process runner redirects a child's
 * streams into a temporary directory, waits, and reads the files back before that directory is
 * removed.
 */
#include "fixture.hpp"

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>

namespace fixture {

// The zone number falls as the track number rises: track 17 is the last in zone 3, 18 opens zone
// 2, 25 zone 1 and 31 zone 0. There is no upper limit, so tracks past 35 also land in zone 0.
int zone_of_track(int track)
{
    if (track <= 17)
        return 3;
    if (track <= 24)
        return 2;
    if (track <= 30)
        return 1;
    return 0;
}

// Revolution length in bytes, indexed directly by zone. The index is not checked, so zone must be
// 0 to 3.
std::size_t zone_length(int zone)
{
    static constexpr std::size_t lengths[] = {6250, 6666, 7142, 7692};
    return lengths[zone];
}

// The table is ordered by zone, not by track, so it reads backwards: track 1 is zone 3 and gets 21
// sectors, track 31 is zone 0 and gets 17. Thirty-five tracks add up to 683 sectors and forty to
// 768.
int sector_count(int track)
{
    static constexpr int counts[] = {17, 18, 19, 21};
    return counts[zone_of_track(track)];
}

// Lays out a block as marker, 256 payload bytes, their XOR checksum at 257 and two zero bytes. The
// same seed gives the same block, which lets other builders recreate the payload instead of
// passing it around.
SectorBuffer data_block(std::uint32_t seed)
{
    SectorBuffer b{};
    b[0] = DATA_BLOCK_MARKER;
    std::uint32_t x = seed * 2654435761u + 12345u;
    std::uint8_t sum = 0;
    for (std::size_t i = 1; i <= SECTOR_DATA_SIZE; ++i) {
        x = x * 1103515245u + 12345u;
        // Bits 16 to 23 are taken because the low bits of such a generator repeat with very short
        // periods.
        b[i] = static_cast<std::uint8_t>(x >> 16);
        sum ^= b[i];
    }
    b[257] = sum;
    b[258] = 0x00;
    b[259] = 0x00;
    return b;
}

// Same layout as data_block but with the caller's payload. The two bytes after the checksum stay
// zero from the initialisation.
SectorBuffer data_block_of(std::span<const std::uint8_t, SECTOR_DATA_SIZE> data)
{
    SectorBuffer b{};
    b[0] = DATA_BLOCK_MARKER;
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < SECTOR_DATA_SIZE; ++i) {
        b[1 + i] = data[i];
        sum ^= data[i];
    }
    b[257] = sum;
    return b;
}

// Sector counts stay below 100, so each track and sector pair gets its own seed: track 18, sector
// 4 uses 1804.
SectorBuffer disk_data_block(int track, int sector)
{
    return data_block(static_cast<std::uint32_t>(track * 100 + sector));
}

Bytes sector_image(const SectorBuffer& data, int track, int sector, const DiskId& id)
{
    Bytes image(SECTOR_IMAGE_SIZE);
    encode_sector(data, std::span<std::uint8_t, SECTOR_IMAGE_SIZE>(image.data(), SECTOR_IMAGE_SIZE), track, sector,
                  id);
    return image;
}

// Gap bytes go between sectors but not after the last one; whatever is left of the track is then
// filled with the same byte, so the final gap absorbs the difference in length.
Bytes track_from_sectors(const std::vector<Bytes>& sectors, std::size_t length, std::size_t gap)
{
    Bytes track;
    for (std::size_t i = 0; i < sectors.size(); ++i) {
        track.insert(track.end(), sectors[i].begin(), sectors[i].end());
        if (i + 1 < sectors.size())
            track.insert(track.end(), gap, GAP_BYTE);
    }
    // A track that is too long stops the test run here, since cutting it would silently damage the
    // last sector.
    if (track.size() > length) {
        std::fprintf(stderr, "fixture: %zu bytes of sectors do not fit a track of %zu\n", track.size(), length);
        std::abort();
    }
    if (track.size() < length)
        track.insert(track.end(), length - track.size(), GAP_BYTE);
    return track;
}

// A length of 0 selects the normal length of the track's zone; another value makes a longer or
// shorter revolution with the same sectors.
Bytes regular_track(int track, const DiskId& id, std::size_t length)
{
    if (length == 0)
        length = zone_length(zone_of_track(track));
    std::vector<Bytes> sectors;
    for (int s = 0; s < sector_count(track); ++s)
        sectors.push_back(sector_image(disk_data_block(track, s), track, s, id));
    return track_from_sectors(sectors, length);
}

// Copies a full block starting at any point of the revolution and wraps round as often as needed,
// so the block repeats its beginning the way a read longer than one turn does. With 7692 bytes and
// start 977, index 6715 is revolution byte 0 again. The revolution must not be empty because its
// size is the divisor.
TrackBlock block_from_revolution(const Bytes& revolution, std::size_t start)
{
    TrackBlock block{};
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = revolution[(start + i) % revolution.size()];
    return block;
}

Bytes block_bytes(const TrackBlock& block)
{
    return Bytes(block.begin(), block.end());
}

// The header starts as zeros, then receives the magic and one pair of half-track number and
// density per block. Blocks follow in the same order as their pairs, so position k in the table
// describes the k-th block.
Bytes build_dump(const std::vector<DumpBlock>& blocks)
{
    Bytes dump(DUMP_HEADER_SIZE, 0);
    std::copy(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), dump.begin());
    for (std::size_t k = 0; k < blocks.size(); ++k) {
        const std::size_t at = TRACK_TABLE_OFFSET + TRACK_TABLE_PAIR_SIZE * k;
        // Pairs that would run past the header are left out, while the data of those blocks is
        // still appended below.
        if (at + 1 < DUMP_HEADER_SIZE) {
            dump[at] = blocks[k].half_track;
            dump[at + 1] = blocks[k].density;
        }
    }
    for (const auto& b : blocks)
        dump.insert(dump.end(), b.bytes.begin(), b.bytes.end());
    return dump;
}

// Clearing the top and bottom bit of each byte limits a run of ones to six, even across byte
// boundaries, so the ten ones that make a sync mark cannot appear.
Bytes noise_block(std::uint32_t seed)
{
    Bytes b(TRACK_BLOCK_SIZE);
    std::uint32_t x = seed + 77;
    for (auto& byte : b) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>((x >> 24) & 0x7E); // never 0xFF, never two low bits set
    }
    return b;
}

// Makes the same dump as passing disk_blocks to build_dump. With half_tracks set, a noise block
// sits between neighbouring whole tracks but not after the last.
Bytes disk_dump(const DiskId& id, int tracks, bool half_tracks)
{
    std::vector<DumpBlock> blocks;
    for (int t = 1; t <= tracks; ++t) {
        const Bytes rev = regular_track(t, id);
        // Each track's block begins at a different point of its revolution, so the block start
        // does not line up with sector 0. Track 1 starts at 977; track 8 gives 7816, which wraps
        // to 124 on a 7692-byte track.
        const std::size_t start = (static_cast<std::size_t>(t) * 977) % rev.size();
        const auto zone = static_cast<std::uint8_t>(zone_of_track(t));
        blocks.push_back({static_cast<std::uint8_t>(2 * t), zone, block_bytes(block_from_revolution(rev, start))});
        if (half_tracks && t < tracks)
            blocks.push_back({static_cast<std::uint8_t>(2 * t + 1), zone, noise_block(static_cast<std::uint32_t>(t))});
    }
    return build_dump(blocks);
}

// Element i of the result is whole track i + 1. Slots are visited in steps of two because the odd
// ones hold half-tracks, and a slot without data still adds an empty element so that later tracks
// keep their index.
std::vector<G64Track> g64_tracks(const Bytes& g64)
{
    constexpr std::size_t slots_at = 9, offsets_at = 12;
    std::vector<G64Track> tracks;
    if (g64.size() < offsets_at)
        return tracks;
    const std::size_t slots = g64[slots_at];
    const std::size_t speeds_at = offsets_at + 4 * slots;
    // Reading past the end yields 0, which the loop below treats as an empty slot, so a shortened
    // file gives fewer tracks rather than an out-of-range access.
    auto le32 = [&](std::size_t at) -> std::uint32_t {
        if (at + 4 > g64.size())
            return 0;
        return g64[at] | (g64[at + 1] << 8) | (g64[at + 2] << 16) | (static_cast<std::uint32_t>(g64[at + 3]) << 24);
    };
    for (std::size_t slot = 0; slot < slots; slot += 2) {
        G64Track t;
        const std::uint32_t offset = le32(offsets_at + 4 * slot);
        t.speed = static_cast<std::uint8_t>(le32(speeds_at + 4 * slot) & DENSITY_ZONE_MASK);
        if (offset != 0 && offset + 2 <= g64.size()) {
            const std::size_t length = g64[offset] | (g64[offset + 1] << 8);
            // A stored length that reaches beyond the file leaves the revolution empty instead of
            // taking a partial one.
            if (offset + 2 + length <= g64.size())
                t.revolution.assign(g64.begin() + offset + 2, g64.begin() + offset + 2 + length);
        }
        tracks.push_back(t);
    }
    // Only empty tracks at the end are dropped; those in the middle stay as placeholders.
    while (!tracks.empty() && tracks.back().revolution.empty())
        tracks.pop_back();
    return tracks;
}

// Turns a G64 image into a dump with a seed-dependent start point for each track. An empty track
// becomes a noise block, so the numbering of the tracks behind it does not shift.
Bytes dump_from_g64(const Bytes& g64, std::uint32_t seed, bool half_tracks)
{
    const auto tracks = g64_tracks(g64);
    std::vector<DumpBlock> blocks;
    std::uint32_t x = seed * 2246822519u + 1;
    for (std::size_t i = 0; i < tracks.size(); ++i) {
        const auto t = static_cast<int>(i + 1);
        Bytes block;
        if (tracks[i].revolution.empty()) {
            block = noise_block(static_cast<std::uint32_t>(t) + seed);
        } else {
            // The generator moves on only for tracks that have data, so filling in an empty track
            // changes the start points of those after it.
            x = x * 1664525u + 1013904223u;
            block = block_bytes(block_from_revolution(tracks[i].revolution, (x >> 8) % tracks[i].revolution.size()));
        }
        blocks.push_back({static_cast<std::uint8_t>(2 * t), tracks[i].speed, block});
        if (half_tracks && i + 1 < tracks.size())
            blocks.push_back({static_cast<std::uint8_t>(2 * t + 1), tracks[i].speed,
                              noise_block(static_cast<std::uint32_t>(t) * 31 + seed)});
    }
    return build_dump(blocks);
}

Bytes disk_d64()
{
    return disk_d64_of(35);
}

// Decodes one sector from the revolution in [start, end). The track has to be prepared before
// decode_sector can use it. The message is written only if a no-sync distance was reported and a
// stream was given; the code is returned in either case.
SectorErrorCode decode_cycle(const std::uint8_t* start, const std::uint8_t* end,
                             std::span<std::uint8_t, SECTOR_BUFFER_SIZE> buffer, int track, int sector,
                             const DiskId& id, std::FILE* messages)
{
    const auto track_data = std::make_unique<PreparedTrack>();
    prepare_revolution(std::span<const std::uint8_t>(start, end), *track_data);
    const SectorDecode d = decode_sector(*track_data, buffer, track, sector, id);
    if (d.no_sync_distance != 0 && messages != nullptr)
        std::fprintf(messages, "no sync for %d\n", d.no_sync_distance);
    return d.code;
}

void write_file(const std::filesystem::path& path, const Bytes& bytes)
{
    std::ofstream f(path, std::ios::binary);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty result, the same as an empty file.
Bytes read_file(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

namespace {

std::string slurp(const std::filesystem::path& path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

} // namespace

// Plain case of run_with: the empty input path leaves stdin as inherited, and the 0 means no file
// size limit.
RunResult run(const std::filesystem::path& program, const std::vector<std::string>& args,
              const std::filesystem::path& cwd, Output output)
{
    return run_with(program, args, cwd, {}, 0, output);
}

// The child redirects its own streams and the parent waits before reading. Capturing to files
// rather than pipes means a child with a lot of output cannot block while the parent sits in
// waitpid. The out text is filled only for Output::captured, whereas stderr is collected in every
// mode.
RunResult run_with(const std::filesystem::path& program, const std::vector<std::string>& args,
                   const std::filesystem::path& cwd, const std::filesystem::path& input, std::size_t file_size_limit,
                   Output output)
{
    const TempDir capture;
    const auto out_path = capture.path / "stdout";
    const auto err_path = capture.path / "stderr";
    // A pipe with no reader left: every write to it fails with EPIPE (or
    // raises SIGPIPE).
    int pipe_ends[2] = {-1, -1};
    if (output == Output::closed_pipe) {
        if (pipe(pipe_ends) != 0)
            std::abort();
        // Closing the read end before fork leaves neither process holding a reader.
        close(pipe_ends[0]);
    }
    const pid_t pid = fork();
    if (pid == 0) {
        // An ignored SIGPIPE would be inherited through exec, so it is put back to the default and
        // the program starts with a known setting.
        std::signal(SIGPIPE, SIG_DFL);
        // The directory changes before input is opened and the program is started, so relative
        // paths for either are resolved from cwd.
        if (chdir(cwd.c_str()) != 0)
            _exit(127);
        if (!freopen(err_path.c_str(), "wb", stderr))
            _exit(127);
        if (!input.empty() && !freopen(input.c_str(), "rb", stdin))
            _exit(127);
        if (file_size_limit != 0) {
            // With the signal ignored, which survives exec, a write over the limit fails with
            // EFBIG instead of killing the program. The limit also covers the captured stdout and
            // stderr, since those are ordinary files.
            signal(SIGXFSZ, SIG_IGN);
            const struct rlimit limit = {file_size_limit, file_size_limit};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
                _exit(127);
        }
        switch (output) {
        case Output::captured:
            if (!freopen(out_path.c_str(), "wb", stdout))
                _exit(127);
            break;
        case Output::full_device:
            // Writes to this device fail with ENOSPC, but those are seen only once stdio flushes
            // its buffer.
            if (!freopen("/dev/full", "wb", stdout))
                _exit(127);
            break;
        case Output::closed_pipe:
            if (dup2(pipe_ends[1], STDOUT_FILENO) != STDOUT_FILENO)
                _exit(127);
            close(pipe_ends[1]);
            break;
        // Descriptor 1 is left unused, so writes to it fail with EBADF unless a later open takes
        // that number.
        case Output::closed: close(STDOUT_FILENO); break;
        }
        std::vector<char*> argv;
        std::string name = program.string();
        argv.push_back(name.data());
        // execv wants writable char pointers, so the arguments are copied. The vector must not
        // grow after its pointers are taken, and it has to live until the exec.
        std::vector<std::string> copies = args;
        for (auto& a : copies)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        execv(name.c_str(), argv.data());
        // Reached only when execv fails. _exit skips destructors and stdio flushing, which would
        // otherwise delete the parent's capture directory and write out buffered text a second
        // time.
        _exit(127);
    }
    if (pipe_ends[1] != -1)
        close(pipe_ends[1]);
    int status = 0;
    waitpid(pid, &status, 0);
    RunResult r;
    // Death by a signal is reported the way shells do it, as 128 plus the signal number: SIGPIPE,
    // 13, becomes 141.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    if (output == Output::captured)
        r.out = slurp(out_path);
    r.err = slurp(err_path);
    return r;
}

// mkdtemp replaces the X characters in place, so pattern holds the real directory name afterwards.
TempDir::TempDir()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "gcrtest-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr)
        std::abort();
    path = pattern;
}

TempDir::~TempDir()
{
    // The error_code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
}

namespace {

// Must stay the same formula as in disk_dump, or the two ways of building a disk would place their
// block starts differently.
std::size_t disk_start(int track, std::size_t length)
{
    return (static_cast<std::size_t>(track) * 977) % length;
}

} // namespace

DumpBlock track_block(int track, const Bytes& revolution)
{
    return {static_cast<std::uint8_t>(2 * track), static_cast<std::uint8_t>(zone_of_track(track)),
            block_bytes(block_from_revolution(revolution, disk_start(track, revolution.size())))};
}

// Yields the blocks before they are joined, so a test can change, drop or reorder some and then
// call build_dump itself.
std::vector<DumpBlock> disk_blocks(const DiskId& id, int tracks, bool half_tracks)
{
    std::vector<DumpBlock> blocks;
    for (int t = 1; t <= tracks; ++t) {
        blocks.push_back(track_block(t, regular_track(t, id)));
        if (half_tracks && t < tracks)
            blocks.push_back({static_cast<std::uint8_t>(2 * t + 1), static_cast<std::uint8_t>(zone_of_track(t)),
                              noise_block(static_cast<std::uint32_t>(t))});
    }
    return blocks;
}

// A half-track with valid sectors of its own. Seeds begin at 50000, far above the track * 100 +
// sector values of whole tracks, so the payloads use separate seeds, and the revolution is 37
// bytes longer than normal: 7729 for track 1.
Bytes half_track_revolution(int track, const DiskId& id)
{
    constexpr std::size_t LONGER = 37;
    constexpr std::uint32_t SEED = 50000;
    std::vector<Bytes> sectors;
    for (int s = 0; s < sector_count(track); ++s)
        sectors.push_back(sector_image(data_block(SEED + static_cast<std::uint32_t>(track * 100 + s)), track, s, id));
    return track_from_sectors(sectors, zone_length(zone_of_track(track)) + LONGER);
}

std::vector<DumpBlock> every_half_track_blocks(const DiskId& id, int tracks)
{
    std::vector<DumpBlock> blocks;
    for (int t = 1; t <= tracks; ++t) {
        blocks.push_back(track_block(t, regular_track(t, id)));
        if (t < tracks) {
            // track_block fills in whole-track values, so the half-track number and density are
            // replaced here. The density is one step on from the zone, with 3 wrapping to 0, so it
            // differs from that of the whole track before it.
            DumpBlock half = track_block(t, half_track_revolution(t, id));
            half.half_track = static_cast<std::uint8_t>(2 * t + 1);
            half.density = static_cast<std::uint8_t>((zone_of_track(t) + 1) % 4);
            blocks.push_back(half);
        }
    }
    return blocks;
}

Bytes dump_from_d64(const Bytes& d64, const DiskId& id)
{
    // 196608 bytes is 768 sectors of 256, a 40-track image. Every other size is read as 35 tracks,
    // so the input must hold at least 174848 bytes.
    const int tracks = d64.size() == 196608 ? 40 : 35;
    std::vector<DumpBlock> blocks;
    std::size_t at = 0;
    for (int t = 1; t <= tracks; ++t) {
        std::vector<Bytes> sectors;
        // The read position runs on across tracks, because a D64 stores its sectors in track and
        // sector order with nothing between them.
        for (int s = 0; s < sector_count(t); ++s, at += SECTOR_DATA_SIZE)
            sectors.push_back(sector_image(
                data_block_of(std::span<const std::uint8_t, SECTOR_DATA_SIZE>(d64.data() + at, SECTOR_DATA_SIZE)), t, s, id));
        blocks.push_back(track_block(t, track_from_sectors(sectors, zone_length(zone_of_track(t)))));
    }
    return build_dump(blocks);
}

// The image disk_dump's sectors should decode to: payload only, skipping the marker in front and
// the checksum behind. For 35 tracks it is 174848 bytes.
Bytes disk_d64_of(int tracks)
{
    Bytes d64;
    for (int t = 1; t <= tracks; ++t)
        for (int s = 0; s < sector_count(t); ++s) {
            const SectorBuffer b = disk_data_block(t, s);
            d64.insert(d64.end(), b.begin() + 1, b.begin() + 1 + SECTOR_DATA_SIZE);
        }
    return d64;
}

// Paths are relative to root and include directories. Sorting is needed because directory
// iteration has no defined order.
std::vector<std::string> listing(const std::filesystem::path& root)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
        names.push_back(entry.path().lexically_relative(root).string());
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace fixture

#include "gcr/codec.hpp"

namespace fixture {

// Uses the same bit mask as noise_block, and so holds no sync mark either, but can have any size.
Bytes syncless_noise(std::size_t size, std::uint32_t seed)
{
    Bytes b(size);
    std::uint32_t x = seed * 2654435761u + 99;
    for (auto& byte : b) {
        x = x * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>((x >> 24) & 0x7E);
    }
    return b;
}

// Moves the first start bytes to the end, so 0 1 2 3 with start 1 becomes 1 2 3 0. start must not
// exceed the size.
Bytes rotated(const Bytes& revolution, std::size_t start)
{
    Bytes r(revolution.begin() + static_cast<std::ptrdiff_t>(start), revolution.end());
    r.insert(r.end(), revolution.begin(), revolution.begin() + static_cast<std::ptrdiff_t>(start));
    return r;
}

// The second byte is the XOR of sector, track and both ID bytes, and the ID is stored in reverse
// order. For track 18, sector 1 and ID bytes 0x41 0x42 the checksum is 0x10.
HeaderBlock header_block(int track, int sector, const DiskId& id)
{
    const auto t = static_cast<std::uint8_t>(track);
    const auto s = static_cast<std::uint8_t>(sector);
    return {0x08, static_cast<std::uint8_t>(s ^ t ^ id[1] ^ id[0]), s, t, id[1], id[0], 0x0F, 0x0F};
}

// Encodes a normal sector, then overwrites its header with the caller's bytes exactly as given, so
// a header with a wrong marker or checksum can be produced. The ID bytes are swapped back for
// sector_image because the header holds them reversed.
Bytes sector_image_with(const HeaderBlock& header, const SectorBuffer& data, bool data_sync)
{
    // Sync, header block, gap, sync, data block, gap: the header sits 5
    // bytes in and the data block's sync 24 bytes in.
    constexpr std::size_t header_at = 5, data_sync_at = 24, sync_length = 5;
    Bytes image = sector_image(data, header[3], header[2], {header[5], header[4]});
    // Each call turns four bytes into five, so the eight header bytes fill image bytes 5 to 14.
    gcr_encode_group(header.data(), image.data() + header_at);
    gcr_encode_group(header.data() + 4, image.data() + header_at + 5);
    if (!data_sync)
        std::fill_n(image.begin() + data_sync_at, sync_length, GAP_BYTE);
    return image;
}

// The caller owns the stream and must close it, which also deletes the temporary file.
std::FILE* stream_of(const Bytes& bytes)
{
    std::FILE* f = std::tmpfile();
    if (f == nullptr)
        std::abort();
    // The emptiness test matters because fwrite returns 0 for a zero size, which would look like a
    // failure.
    if (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, f) != 1)
        std::abort();
    std::rewind(f);
    return f;
}

// Returns what lies before the current position, not the whole file. The position is restored at
// the end, so writing can go on after a check. Flushing and rewinding are also what the C library
// requires when switching between writing and reading.
std::string text_of(std::FILE* stream)
{
    std::fflush(stream);
    const long end = std::ftell(stream);
    std::string text(static_cast<std::size_t>(end), '\0');
    std::rewind(stream);
    if (end > 0 && std::fread(text.data(), text.size(), 1, stream) != 1)
        text.clear();
    std::fseek(stream, end, SEEK_SET);
    return text;
}

} // namespace fixture

namespace fixture {

std::size_t g64_offset_entry(std::size_t slot)
{
    return 12 + 4 * slot;
}

// The speed table follows the whole offset table, so its place depends on the slot count: with 84
// slots it starts at 12 + 336 = 348.
std::size_t g64_speed_entry(std::size_t slot_count, std::size_t slot)
{
    return 12 + 4 * slot_count + 4 * slot;
}

// at() makes a write outside the buffer throw, so a wrong offset in a test shows up at once.
void put_le16(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    bytes.at(at) = static_cast<std::uint8_t>(value);
    bytes.at(at + 1) = static_cast<std::uint8_t>(value >> 8);
}

void put_le32(Bytes& bytes, std::size_t at, std::uint32_t value)
{
    put_le16(bytes, at, value & 0xFFFF);
    put_le16(bytes, at + 2, value >> 16);
}

std::uint32_t get_le32(const Bytes& bytes, std::size_t at)
{
    return bytes.at(at) | bytes.at(at + 1) << 8 | bytes.at(at + 2) << 16 | static_cast<std::uint32_t>(bytes.at(at + 3)) << 24;
}

// Each non-empty slot gets a two-byte length and an area padded with 0xFF to max_track_size; a
// longer revolution enlarges its own area rather than being cut. An empty slot keeps offset 0 but
// still records its speed. The slot count is stored in one byte, so it must not exceed 255.
Bytes build_g64(const std::vector<G64Slot>& slots, std::size_t max_track_size)
{
    const std::size_t n = slots.size();
    Bytes g64(12 + 8 * n, 0);
    const std::string_view signature = "GCR-1541";
    std::copy(signature.begin(), signature.end(), g64.begin());
    g64[9] = static_cast<std::uint8_t>(n);
    put_le16(g64, 10, static_cast<std::uint32_t>(max_track_size));
    for (std::size_t k = 0; k < n; ++k) {
        put_le32(g64, g64_speed_entry(n, k), slots[k].speed);
        const Bytes& r = slots[k].revolution;
        if (r.empty())
            continue;
        // The offset is the size before growing, so it has to be stored ahead of the resize. With
        // 84 slots the first track lands at 12 + 672 = 684.
        put_le32(g64, g64_offset_entry(k), static_cast<std::uint32_t>(g64.size()));
        const std::size_t at = g64.size();
        g64.resize(at + 2 + std::max(max_track_size, r.size()), 0xFF);
        put_le16(g64, at, static_cast<std::uint32_t>(r.size()));
        std::copy(r.begin(), r.end(), g64.begin() + static_cast<std::ptrdiff_t>(at + 2));
    }
    return g64;
}

Bytes disk_g64(const DiskId& id, int tracks)
{
    std::vector<G64Slot> slots(84);
    // Whole track t goes to slot 2 * (t - 1), so track 35 is slot 68 and track 42, the highest
    // that fits, is slot 82. Half-track slots stay empty.
    for (int t = 1; t <= tracks; ++t)
        slots[static_cast<std::size_t>(2 * (t - 1))] = {regular_track(t, id),
                                                        static_cast<std::uint32_t>(zone_of_track(t))};
    return build_g64(slots);
}

} // namespace fixture

namespace fixture {

// Joins the payloads of consecutive seeds and trims the last: 300 bytes take two blocks. Files
// whose seeds are close together therefore share content, shifted by whole blocks.
Bytes file_bytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes;
    while (bytes.size() < size) {
        const SectorBuffer block = data_block(seed++);
        bytes.insert(bytes.end(), block.begin() + 1, block.begin() + 1 + SECTOR_DATA_SIZE);
    }
    bytes.resize(size);
    return bytes;
}

} // namespace fixture

namespace fixture {

// Counts the sectors of all earlier tracks. Track 18, sector 0 comes after 17 * 21 = 357 sectors,
// at byte 91392.
std::size_t d64_offset(int track, int sector)
{
    std::size_t n = 0;
    for (int t = 1; t < track; ++t)
        n += static_cast<std::size_t>(sector_count(t));
    return (n + static_cast<std::size_t>(sector)) * 256;
}

// Writes the directory links first, then each file's data chain and entry, and the BAM last. Every
// file needs at least one byte, since its entry points to the first sector of its chain, and file
// names must fit in 16 bytes.
BuiltD64 build_d64(const std::vector<D64File>& files, int tracks, const std::string& name)
{
    constexpr int DIR_TRACK = 18;
    constexpr std::size_t DATA_PER_SECTOR = 254, SIDE_ENTRIES = 120, ENTRY_SIZE = 32;
    BuiltD64 built;
    Bytes& d64 = built.image;
    std::size_t sectors = 0;
    for (int t = 1; t <= tracks; ++t)
        sectors += static_cast<std::size_t>(sector_count(t));
    d64.assign(sectors * 256, 0);
    std::vector<std::pair<int, int>> used = {{DIR_TRACK, 0}};

    // The directory's sectors: 18/1, 18/4, 18/7, ...
    const std::size_t dir_sectors = std::max<std::size_t>(1, (files.size() + 7) / 8);
    // Eight entries fit in a sector and an empty disk still gets one sector. Track 18 has sectors
    // 0 to 18, so this spacing allows six directory sectors, or 48 files.
    std::vector<std::pair<int, int>> dir;
    for (std::size_t k = 0; k < dir_sectors; ++k)
        dir.push_back({DIR_TRACK, static_cast<int>(1 + 3 * k)});
    for (std::size_t k = 0; k < dir.size(); ++k) {
        const std::size_t at = d64_offset(dir[k].first, dir[k].second);
        d64[at] = k + 1 < dir.size() ? static_cast<std::uint8_t>(dir[k + 1].first) : 0;
        d64[at + 1] = k + 1 < dir.size() ? static_cast<std::uint8_t>(dir[k + 1].second) : 0xFF;
        used.push_back(dir[k]);
    }

    int next_track = 1, next_sector = 0;
    // Hands out sectors in order from track 1 and jumps from 17 to 19, keeping file data off the
    // directory track. Each one is noted in used, from which the free map is made later.
    auto allocate = [&] {
        if (next_sector == sector_count(next_track)) {
            next_sector = 0;
            next_track += next_track + 1 == DIR_TRACK ? 2 : 1;
        }
        const std::pair<int, int> s = {next_track, next_sector++};
        used.push_back(s);
        return s;
    };
    // Writes `payloads` (each up to 254 bytes) as one chain.
    auto write_chain = [&](const std::vector<Bytes>& payloads) {
        std::vector<std::pair<int, int>> chain;
        for (std::size_t k = 0; k < payloads.size(); ++k)
            chain.push_back(allocate());
        // All sectors are allocated before this loop because each one stores the address of the
        // next.
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const std::size_t at = d64_offset(chain[k].first, chain[k].second);
            const bool last = k + 1 == chain.size();
            d64[at] = last ? 0 : static_cast<std::uint8_t>(chain[k + 1].first);
            // In the last sector the track link is 0 and this byte is the index of the last used
            // byte: a 46-byte payload gives 47.
            d64[at + 1] = last ? static_cast<std::uint8_t>(1 + payloads[k].size()) : static_cast<std::uint8_t>(chain[k + 1].second);
            std::copy(payloads[k].begin(), payloads[k].end(), d64.begin() + static_cast<std::ptrdiff_t>(at + 2));
        }
        return chain;
    };

    for (std::size_t f = 0; f < files.size(); ++f) {
        const D64File& file = files[f];
        std::vector<Bytes> payloads;
        for (std::size_t at = 0; at < file.bytes.size(); at += DATA_PER_SECTOR)
            payloads.emplace_back(file.bytes.begin() + static_cast<std::ptrdiff_t>(at),
                                  file.bytes.begin() + static_cast<std::ptrdiff_t>(std::min(at + DATA_PER_SECTOR, file.bytes.size())));
        const auto chain = write_chain(payloads);
        std::vector<std::pair<int, int>> side;
        // Type 4 in the low three bits is a relative file, which also needs side sectors listing
        // its data sectors.
        if ((file.type & 0x07) == 4) {
            // Side sectors: number, record length, the side sectors' list,
            // then the data blocks they index.
            std::vector<Bytes> blocks;
            // Each side sector covers 120 data sectors, so a chain of 130 needs two, the second
            // with 10 entries. The pairs begin at 14 here, byte 16 of the sector once the two link
            // bytes are in front.
            for (std::size_t k = 0; k < chain.size(); k += SIDE_ENTRIES) {
                Bytes b(254, 0);
                b[0] = static_cast<std::uint8_t>(k / SIDE_ENTRIES);
                b[1] = file.record_length;
                for (std::size_t i = k; i < std::min(k + SIDE_ENTRIES, chain.size()); ++i) {
                    b[14 + 2 * (i - k)] = static_cast<std::uint8_t>(chain[i].first);
                    b[15 + 2 * (i - k)] = static_cast<std::uint8_t>(chain[i].second);
                }
                blocks.push_back(b);
            }
            side = write_chain(blocks);
        }
        // File 9 is the second entry of the second directory sector. The fields start at offset 2
        // because the first two bytes of a sector's first entry are its link.
        const std::size_t at = d64_offset(dir[f / 8].first, dir[f / 8].second) + ENTRY_SIZE * (f % 8);
        d64[at + 2] = file.type;
        d64[at + 3] = static_cast<std::uint8_t>(chain.front().first);
        d64[at + 4] = static_cast<std::uint8_t>(chain.front().second);
        std::fill_n(d64.begin() + static_cast<std::ptrdiff_t>(at + 5), 16, 0xA0);
        std::copy(file.name.begin(), file.name.end(), d64.begin() + static_cast<std::ptrdiff_t>(at + 5));
        if (!side.empty()) {
            d64[at + 21] = static_cast<std::uint8_t>(side.front().first);
            d64[at + 22] = static_cast<std::uint8_t>(side.front().second);
        }
        d64[at + 23] = file.record_length;
        // The size in the entry counts side sectors as well as data, low byte first.
        const std::size_t blocks = chain.size() + side.size();
        d64[at + 30] = static_cast<std::uint8_t>(blocks);
        d64[at + 31] = static_cast<std::uint8_t>(blocks >> 8);
        built.chains.push_back(chain);
        built.side_chains.push_back(side);
        built.entry_at.push_back(at);
    }

    // The BAM: link to the directory, DOS version, every track's free
    // count and bitmap, the disk name and ID.
    const std::size_t bam = d64_offset(DIR_TRACK, 0);
    d64[bam] = DIR_TRACK;
    d64[bam + 1] = 1;
    d64[bam + 2] = 0x41;
    // A set bit means free: sector 10 is bit 2 of the second bitmap byte. This must follow all
    // allocation, as it looks each sector up in used.
    for (int t = 1; t <= 35; ++t) {
        const std::size_t e = bam + 4 * static_cast<std::size_t>(t);
        int free = 0;
        for (int s = 0; s < sector_count(t); ++s)
            if (std::find(used.begin(), used.end(), std::make_pair(t, s)) == used.end()) {
                d64[e + 1 + static_cast<std::size_t>(s / 8)] |= static_cast<std::uint8_t>(1 << (s % 8));
                ++free;
            }
        d64[e] = static_cast<std::uint8_t>(free);
    }
    // Fills 0x90 to 0xAA first, so the bytes between the name, ID and DOS type keep the 0xA0
    // padding.
    std::fill_n(d64.begin() + static_cast<std::ptrdiff_t>(bam + 0x90), 27, 0xA0);
    std::copy(name.begin(), name.end(), d64.begin() + static_cast<std::ptrdiff_t>(bam + 0x90));
    d64[bam + 0xA2] = 'a';
    d64[bam + 0xA3] = 'b';
    d64[bam + 0xA5] = '2';
    d64[bam + 0xA6] = 'A';
    return built;
}

} // namespace fixture

#include "dump/disk_id.hpp"

namespace fixture {

// Decodes all 35 tracks of a dump, with track t at index t - 1. Both value() calls expect a
// result, so the dump must contain a readable disk ID and every one of these tracks. One walk is
// carried through the tracks in rising order, and one prepared buffer is reused.
std::vector<TrackSectors> dump_track_sectors(const Bytes& dump)
{
    const DumpView view{dump};
    const DiskId id = track18_disk_id(view).value();
    auto prepared = std::make_unique<PreparedTrack>();
    std::vector<TrackSectors> tracks(35);
    TrackWalk walk;
    for (int t = 1; t <= 35; ++t) {
        const TrackRead read = read_track_block(view, walk, t);
        prepare_track(read.bytes.value(), *prepared);
        decode_track_sectors(*prepared, t, id, tracks[static_cast<std::size_t>(t - 1)]);
    }
    return tracks;
}

// Collects views of the measured revolutions, not copies, so the bytes they point into must
// outlive the result. The first track without a block ends the search, while a track whose cycle
// measures 0 just leaves its entry at the default.
FullTrackRevolutions dump_revolutions(const Bytes& dump)
{
    const DumpView view{dump};
    FullTrackRevolutions out;
    TrackWalk walk;
    for (int t = 1; t <= 42; ++t) {
        const TrackRead read = read_track_block(view, walk, t);
        if (!read.bytes)
            break;
        const std::uint8_t* start = read.bytes->data();
        const std::uint8_t* end = nullptr;
        if (measure_track_cycle(start, end) != 0)
            out[static_cast<std::size_t>(t - 1)] = std::span<const std::uint8_t>(start, end);
    }
    return out;
}

} // namespace fixture
