// Writes the seed corpora of the fuzz targets, one directory per target
// under the given root (fuzz/corpus in the source tree). Every seed is a
// disk, a damaged disk or a strange track made by the test fixture builder,
// so the fuzzers start from inputs that reach deep into the conversions.
//
//   make_corpus fuzz/corpus
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/codec.hpp"
#include "gcr/sync-internal.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

const DiskId DISK_ID = {0x41, 0x42};

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

Bytes repeat(std::uint8_t value, std::size_t count) { return Bytes(count, value); }

// A revolution read from `start` on, written once: repeated through a block
// by the cycle targets, it is that revolution's track block.
Bytes rotated(const Bytes& revolution, std::size_t start)
{
    Bytes r(revolution.size());
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = revolution[(start + i) % revolution.size()];
    return r;
}

Bytes noise(std::size_t count, std::uint32_t seed)
{
    Bytes b(count);
    for (auto& byte : b) {
        seed = seed * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(seed >> 24);
    }
    return b;
}

// Syncs every two bytes whose windows all agree but for the last one before
// the scan bound: the densest case of the cycle search.
Bytes dense_syncs()
{
    Bytes b;
    while (b.size() < TRACK_BLOCK_SIZE) {
        b.push_back(0x57);
        b.push_back(0xFF);
    }
    b[CYCLE_SCAN_LIMIT - 20] = 0x52;
    return b;
}

// One sync per revolution, the rest gap bytes with a mark behind the sync.
Bytes single_sync_revolution(std::size_t length)
{
    Bytes r = concat({repeat(0xFF, 5), {0x52, 0x94, 0xA5, 0x29, 0x4A}});
    r.resize(length, GAP_BYTE);
    return r;
}

// A sector whose header block names the wanted sector but whose checksum
// (`header_fault`) or data block (`data_fault`) is wrong.
Bytes faulty_sector(int track, int sector, bool header_fault, bool data_fault, const DiskId& id)
{
    SectorBuffer data = fixture::disk_data_block(track, sector);
    if (data_fault)
        data[1] ^= 0x10;
    Bytes image = fixture::sector_image(data, track, sector, id);
    if (header_fault) {
        const std::uint8_t header[4] = {HEADER_BLOCK_MARKER, 0x00, static_cast<std::uint8_t>(sector),
                                        static_cast<std::uint8_t>(track)};
        gcr_encode_group(header, &image[SECTOR_SYNC_LENGTH]);
    }
    return image;
}

// A track of the fixture disk with some of its sectors damaged.
Bytes damaged_track(int track, const DiskId& id, int bad_header, int bad_data, int no_data_sync)
{
    std::vector<Bytes> sectors;
    for (int s = 0; s < fixture::sector_count(track); ++s) {
        Bytes image = faulty_sector(track, s, s == bad_header, s == bad_data, id);
        if (s == no_data_sync)
            std::fill_n(image.begin() + SECTOR_SYNC_LENGTH + HEADER_GCR_SIZE + HEADER_GAP_LENGTH, SECTOR_SYNC_LENGTH,
                        GAP_BYTE);
        sectors.push_back(image);
    }
    return fixture::track_from_sectors(sectors, fixture::zone_length(fixture::zone_of_track(track)));
}

Bytes block_of(const Bytes& revolution, std::size_t start)
{
    return fixture::block_bytes(fixture::block_from_revolution(revolution, start));
}

void write(const fs::path& dir, const std::string& name, const Bytes& bytes)
{
    fs::create_directories(dir);
    fixture::write_file(dir / name, bytes);
}

void track_cycle(const fs::path& dir)
{
    const Bytes walk_all = {0x00, 0x20}; // seek_sync over the whole block
    for (int track : {1, 18, 25, 31})
        for (std::size_t start : {std::size_t{0}, std::size_t{1234}})
            write(dir, "regular-" + std::to_string(track) + "-" + std::to_string(start),
                  concat({walk_all, rotated(fixture::regular_track(track, DISK_ID), start)}));
    // The block begins right after the sync in front of sector 0's header.
    write(dir, "after-sync", concat({walk_all, rotated(fixture::regular_track(18, DISK_ID), SECTOR_SYNC_LENGTH)}));
    write(dir, "long-7992", concat({walk_all, rotated(fixture::regular_track(1, DISK_ID, 7992), 7992 - 187)}));
    write(dir, "long-8184", concat({walk_all, rotated(fixture::regular_track(1, DISK_ID, 8184), 3)}));
    write(dir, "single-sync-6506", concat({walk_all, rotated(single_sync_revolution(6506), 6506 - 1670)}));
    write(dir, "repeat-3100", concat({walk_all, single_sync_revolution(3100)}));
    write(dir, "all-ff", concat({walk_all, {0xFF}}));
    write(dir, "all-55", concat({walk_all, {0x55}}));
    write(dir, "noise", concat({walk_all, noise(TRACK_BLOCK_SIZE, 7)}));
    write(dir, "dense-syncs", concat({{0x10, 0x00}, dense_syncs()}));
}

// Input of the decoder target: track, sector, ID, then the cycle.
Bytes decode_case(int track, int sector, const DiskId& id, const Bytes& cycle)
{
    return concat({{static_cast<std::uint8_t>(track), static_cast<std::uint8_t>(sector), id[0], id[1]}, cycle});
}

void sector_decode(const fs::path& dir)
{
    const Bytes t18 = fixture::regular_track(18, DISK_ID);
    write(dir, "t18-s0", decode_case(18, 0, DISK_ID, t18));
    write(dir, "t18-s18-rotated", decode_case(18, 18, DISK_ID, rotated(t18, 4000)));
    write(dir, "t1-s20-inside-header", decode_case(1, 20, DISK_ID, rotated(fixture::regular_track(1, DISK_ID), 9)));
    write(dir, "t35-wrong-id", decode_case(35, 16, {0x42, 0x41}, fixture::regular_track(35, DISK_ID)));
    const Bytes damaged = damaged_track(20, DISK_ID, 3, 4, 5);
    for (int s : {3, 4, 5})
        write(dir, "t20-damaged-s" + std::to_string(s), decode_case(20, s, DISK_ID, damaged));
    write(dir, "t41", decode_case(41, 0, DISK_ID, t18));
    write(dir, "empty", decode_case(18, 0, DISK_ID, {}));
    write(dir, "two-ff-900", decode_case(1, 0, DISK_ID, concat({repeat(0x55, 200), {0xFF}, repeat(0x55, 249)})));
    write(dir, "gap-821", decode_case(1, 0, DISK_ID, concat({repeat(0xFF, 5), repeat(0x55, 816)})));
    write(dir, "short-cycle", decode_case(18, 0, DISK_ID, Bytes(t18.begin(), t18.begin() + 200)));
}

void sector_roundtrip(const fs::path& dir)
{
    for (std::uint32_t seed : {1u, 2u, 3u}) {
        const SectorBuffer data = fixture::data_block(seed);
        Bytes input(data.begin() + 1, data.begin() + 257);
        input.insert(input.end(), {data[258], data[259]});
        const auto track = static_cast<std::uint8_t>(seed * 17);
        input.insert(input.end(), {track, static_cast<std::uint8_t>(seed * 90), static_cast<std::uint8_t>(seed - 1),
                                   0x00, 0x41, 0x42, static_cast<std::uint8_t>(seed * 40), 0x10,
                                   static_cast<std::uint8_t>(seed)});
        write(dir, "seed-" + std::to_string(seed), input);
    }
}

void makeg64(const fs::path& dir)
{
    std::vector<fixture::DumpBlock> blocks;
    for (int t = 1; t <= 4; ++t) {
        const auto zone = static_cast<std::uint8_t>(fixture::zone_of_track(t));
        blocks.push_back({static_cast<std::uint8_t>(2 * t), zone,
                          block_of(fixture::regular_track(t, DISK_ID), static_cast<std::size_t>(t) * 977)});
        blocks.push_back({static_cast<std::uint8_t>(2 * t + 1), zone, noise(TRACK_BLOCK_SIZE, 100u + t)});
    }
    blocks.push_back({10, 3, repeat(0xFF, TRACK_BLOCK_SIZE)});
    blocks.push_back({12, 3, dense_syncs()});
    blocks.push_back({14, 3, block_of(fixture::regular_track(7, DISK_ID, 8100), 50)});
    blocks.push_back({16, 3, block_of(fixture::regular_track(8, DISK_ID, 7928), 50)});
    blocks.push_back({18, 3, Bytes(4000, GAP_BYTE)});
    write(dir, "strange-tracks", fixture::build_dump(blocks));
    write(dir, "header-only", fixture::build_dump({}));
    Bytes lower = fixture::build_dump({});
    lower[0] = 'o';
    write(dir, "lower-case-magic", lower);
    write(dir, "short-header", Bytes(lower.begin(), lower.end() - 1));
}

void maked64(const fs::path& dir)
{
    std::vector<fixture::DumpBlock> blocks;
    for (int t = 1; t <= 35; ++t) {
        Bytes revolution;
        if (t == 20)
            revolution = damaged_track(20, DISK_ID, 3, 4, 5);
        else if (t == 3)
            revolution = single_sync_revolution(7692);
        else
            revolution = fixture::regular_track(t, DISK_ID);
        Bytes block = t == 30 ? noise(TRACK_BLOCK_SIZE, 30) : block_of(revolution, static_cast<std::size_t>(t) * 613);
        blocks.push_back({static_cast<std::uint8_t>(2 * t), static_cast<std::uint8_t>(fixture::zone_of_track(t)),
                          block});
    }
    write(dir, "damaged-disk", fixture::build_dump(blocks));
    blocks.resize(19);
    blocks.back().bytes.resize(5000);
    write(dir, "cut-after-18", fixture::build_dump(blocks));
    write(dir, "header-only", fixture::build_dump({}));
}

void compare(const fs::path& dir)
{
    // The length of the first revolution and a rotation, then both.
    auto pair = [](const Bytes& a, const Bytes& b, std::uint16_t rotation) {
        Bytes input = {static_cast<std::uint8_t>(a.size()), static_cast<std::uint8_t>(a.size() >> 8),
                       static_cast<std::uint8_t>(rotation), static_cast<std::uint8_t>(rotation >> 8)};
        input.insert(input.end(), a.begin(), a.end());
        input.insert(input.end(), b.begin(), b.end());
        return input;
    };
    const Bytes t18 = fixture::regular_track(18, DISK_ID);
    Bytes changed = fixture::rotated(t18, 3000);
    changed[200] ^= 0x01;
    write(dir, "rotated", pair(t18, fixture::rotated(t18, 3000), 77));
    write(dir, "one-byte-changed", pair(t18, changed, 5000));
    write(dir, "longer", pair(t18, fixture::regular_track(18, DISK_ID, 7150), 1));
    write(dir, "noise", pair(noise(6000, 7), noise(6001, 8), 9));

void g64_image(const fs::path& dir)
{
    const Bytes t1 = fixture::regular_track(1, DISK_ID);
    write(dir, "small", fixture::build_g64({{t1, 3}, {fixture::rotated(t1, 300), 3}, {}, {}}));
    // A killer track, a slot pointing past the end, a record two slots
    // share, a speed entry above 3, a record too long to decode.
    Bytes strange = fixture::build_g64({{t1, 3},
                                        {},
                                        {repeat(0xFF, 7692), 3},
                                        {},
                                        {fixture::regular_track(3, DISK_ID, 8193), 5},
                                        {}},
                                       8193);
    fixture::put_le32(strange, fixture::g64_offset_entry(1), 0xFFFFFF00);
    fixture::put_le32(strange, fixture::g64_offset_entry(3), fixture::get_le32(strange, fixture::g64_offset_entry(0)));
    write(dir, "strange-slots", strange);
    write(dir, "disk-35", fixture::disk_g64(DISK_ID, 35));
    write(dir, "cut-tables", Bytes(strange.begin(), strange.begin() + 30));
}

void d64_image(const fs::path& dir)
{
    const std::vector<fixture::D64File> files = {
        {"HELLO", 0x82, fixture::file_bytes(3000, 1)},
        {"RECORDS", 0x84, fixture::file_bytes(130 * 254, 2), 64},
        {"OPEN", 0x01, fixture::file_bytes(10, 3)},
    };
    fixture::BuiltD64 built = fixture::build_d64(files);
    write(dir, "files", built.image);
    Bytes errors = built.image;
    errors.resize(175531, 0x01);
    errors[174848 + 5] = 0x00;
    errors[174848 + 6] = 0x20;
    errors[174848 + 357 + 1] = 0x05; // the directory's first sector
    write(dir, "error-bytes", errors);
    // The directory loops, a file runs into another's sectors.
    Bytes broken = built.image;
    const std::size_t dir_sector = fixture::d64_offset(18, 1);
    broken[dir_sector] = 18;
    broken[dir_sector + 1] = 1;
    const auto [t, s] = built.chains[0][3];
    const auto [t2, s2] = built.chains[2][0];
    broken[fixture::d64_offset(t, s)] = static_cast<std::uint8_t>(t2);
    broken[fixture::d64_offset(t, s) + 1] = static_cast<std::uint8_t>(s2);
    write(dir, "broken-chains", broken);
    write(dir, "cut-short", Bytes(built.image.begin(), built.image.begin() + 100000));
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_corpus CORPUS_ROOT\n", stderr);
        return 2;
    }
    const fs::path root = argv[1];
    track_cycle(root / "track_cycle");
    // The differential target reads the same kind of input: one track block.
    track_cycle(root / "cycle_differential");
    sector_decode(root / "sector_decode");
    sector_roundtrip(root / "sector_roundtrip");
    compare(root / "compare");
    makeg64(root / "makeg64");
    maked64(root / "maked64");
    // The report reads the same dumps as the converters.
    maked64(root / "dumpinfo");
    // gcrdump reads both kinds: dumps of strange tracks and damaged disks.
    makeg64(root / "gcrdump");
    maked64(root / "gcrdump");
    g64_image(root / "g64_image");
    d64_image(root / "d64_image");
    return 0;
}
