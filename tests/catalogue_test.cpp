// The catalogue's digests against independent computations (known vectors,
// coreutils' sha256sum, md5sum and sha1sum, gzip's CRC32), and the
// writer-independent fingerprints: sectors equal across a D64, a G64 and a
// dump of one disk, tracks equal up to rotation, files as written.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>

#include "catalogue/digest.hpp"
#include "catalogue/files.hpp"
#include "catalogue/fingerprint.hpp"
#include "fixture.hpp"
#include "gcr/census.hpp"
#include "gcr/g64_disk.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

// Builds disks, dumps and files with the fixture, runs them through the catalogue, and compares
// the digests with fixed vectors or with what command-line tools print for the same bytes in a
// temporary directory. tool_digest and gzip_crc32 supply those outside values, so the tests need
// the coreutils programs, gzip and a shell at run time. decode and kept turn G64 bytes into the
// per-track sectors that the sector digest takes. The fingerprint and file tests also alter a
// sector, a track or a block link and check that the result differs, is absent or carries a fault.
const DiskId ID = {0x41, 0x42};

Bytes bytes_of(std::string_view s)
{
    return Bytes(s.begin(), s.end());
}

// The first word a coreutils digest tool prints for `file`.
std::string tool_digest(const char* tool, const fs::path& file)
{
    // The tools print the digest, a space and then the name, so the cut at the first space leaves
    // bare hex. A failed run is reported but does not stop the calling test.
    const auto r = fixture::run(tool, {file.string()}, file.parent_path());
    EXPECT_EQ(r.status, 0) << tool << ": " << r.err;
    return r.out.substr(0, r.out.find(' '));
}

// The CRC32 gzip stores in its trailer (little-endian, before the size).
std::string gzip_crc32(const fs::path& file)
{
    const auto r = fixture::run("/bin/sh", {"-c", "gzip -c -n '" + file.string() + "' > '" + file.string() + ".gz'"},
                                file.parent_path());
    EXPECT_EQ(r.status, 0) << r.err;
    const Bytes gz = fixture::read_file(file.string() + ".gz");
    const std::size_t at = gz.size() - 8;
    // Only the top byte needs the cast: the other three shift as int without reaching the sign
    // bit, while a byte of 0x80 or more shifted by 24 would reach it.
    const std::uint32_t crc = gz[at] | gz[at + 1] << 8 | gz[at + 2] << 16 | static_cast<std::uint32_t>(gz[at + 3]) << 24;
    return catalogue::crc32_hex(crc);
}

TEST(CatalogueDigests, KnownVectors)
{
    struct Case {
        std::string input, crc32, md5, sha1, sha256;
    };
    const std::vector<Case> cases = {
        {"", "00000000", "d41d8cd98f00b204e9800998ecf8427e", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "352441c2", "900150983cd24fb0d6963f7d28e17f72", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"123456789", "cbf43926", "25f9e794323b453885f5181f1b624d0b", "f7c3bc1d808e04732adf679965ccc34ca7ae3441",
         "15e2b0d3c33891ebb0f1ef609ec419420c20e320ce94c65fbc8c3312448eb225"},
    };
    for (const auto& c : cases) {
        const auto d = catalogue::file_digests(bytes_of(c.input));
        EXPECT_EQ(d.size, c.input.size());
        EXPECT_EQ(catalogue::crc32_hex(d.crc32), c.crc32) << c.input;
        EXPECT_EQ(catalogue::hex(d.md5), c.md5) << c.input;
        EXPECT_EQ(catalogue::hex(d.sha1), c.sha1) << c.input;
        EXPECT_EQ(catalogue::hex(d.sha256), c.sha256) << c.input;
        // sha256 is a separate entry point, so it is held to the combined result, which the check
        // before tied to the vector.
        EXPECT_EQ(catalogue::sha256(bytes_of(c.input)), d.sha256);
    }
}

TEST(CatalogueDigests, AgreeWithCoreutilsAndGzipInAnyPieces)
{
    const fixture::TempDir dir;
    for (const std::size_t size : {std::size_t{1}, std::size_t{174848}, std::size_t{333744 + 17}}) {
        const Bytes data = fixture::file_bytes(size, static_cast<std::uint32_t>(size));
        const fs::path file = dir.path / ("data" + std::to_string(size));
        fixture::write_file(file, data);
        catalogue::FileDigester pieces;
        // Pieces of 1000 bytes do not line up with the 64-byte blocks of MD5, SHA-1 and SHA-256
        // (1000 = 15 * 64 + 40), so the digester must carry a part block from one update to the
        // next. The last piece is shorter: 174848 bytes make 174 full pieces and one of 848.
        for (std::size_t at = 0; at < data.size(); at += 1000)
            pieces.update(std::span(data).subspan(at, std::min<std::size_t>(1000, data.size() - at)));
        const auto d = pieces.finish();
        EXPECT_EQ(d.size, size);
        EXPECT_EQ(catalogue::hex(d.sha256), tool_digest("/usr/bin/sha256sum", file)) << size;
        EXPECT_EQ(catalogue::hex(d.sha1), tool_digest("/usr/bin/sha1sum", file)) << size;
        EXPECT_EQ(catalogue::hex(d.md5), tool_digest("/usr/bin/md5sum", file)) << size;
        EXPECT_EQ(catalogue::crc32_hex(d.crc32), gzip_crc32(file)) << size;
    }
}

std::unique_ptr<G64Disk> decode(const Bytes& g64)
{
    auto prepared = std::make_unique<PreparedTrack>();
    auto census = std::make_unique<Census>();
    auto disk = std::make_unique<G64Disk>();
    decode_g64_disk(read_g64(g64), *disk, *prepared, *census);
    return disk;
}

// Entry 0 of disk.track is skipped, so the span starts at track 1 and runs for tracks() entries.
// It points into `disk`, which must outlive it.
std::span<const TrackSectors> kept(const G64Disk& disk)
{
    return std::span(disk.track).subspan(1, static_cast<std::size_t>(disk.tracks()));
}

TEST(CatalogueFingerprints, SectorsEqualAcrossD64G64AndDump)
{
    const fixture::TempDir dir;
    const Bytes d64 = fixture::disk_d64();
    const Bytes g64 = fixture::disk_g64(ID);
    const Bytes dump = fixture::dump_from_g64(g64, 5, true);
    fixture::write_file(dir.path / "disk.d64", d64);
    const std::string independent = tool_digest("/usr/bin/sha256sum", dir.path / "disk.d64");

    Bytes with_errors = d64;
    // 175531 is the size of a 35-track D64 with one error byte for each of its 683 sectors (683 *
    // 257). The digest must leave those bytes out and stay equal to that of the plain image.
    with_errors.resize(175531, 0x01);
    // The disk that decode gives is a temporary that lives to the end of this whole expression, so
    // the span from kept stays valid while the digest is computed.
    const auto g64_digest = catalogue::decoded_sectors_digest(kept(*decode(g64)));
    const auto dump_digest = catalogue::decoded_sectors_digest(fixture::dump_track_sectors(dump));
    EXPECT_EQ(catalogue::hex(catalogue::d64_sectors_digest(view_d64(d64))), independent);
    EXPECT_EQ(catalogue::hex(catalogue::d64_sectors_digest(view_d64(with_errors))), independent);
    ASSERT_TRUE(g64_digest && dump_digest);
    EXPECT_EQ(catalogue::hex(*g64_digest), independent);
    EXPECT_EQ(catalogue::hex(*dump_digest), independent);

    // The same disk with one sector's data other (sound all the same), and
    // with a track that does not decode.
    std::vector<fixture::G64Track> tracks = fixture::g64_tracks(g64);
    // Slots count half tracks, so track t sits in slot 2 * (t - 1): slot 8 below is track 5 and
    // slot 20 is track 11.
    std::vector<fixture::G64Slot> slots(84);
    for (std::size_t i = 0; i < tracks.size(); ++i)
        slots[2 * i] = {tracks[i].revolution, tracks[i].speed};
    std::vector<Bytes> sectors;
    for (int s = 0; s < fixture::sector_count(5); ++s)
        sectors.push_back(fixture::sector_image(fixture::data_block(s == 3 ? 999 : 500 + s), 5, s, ID));
    slots[8].revolution = fixture::track_from_sectors(sectors, 7692);
    const auto other = catalogue::decoded_sectors_digest(kept(*decode(fixture::build_g64(slots))));
    ASSERT_TRUE(other);
    EXPECT_NE(*other, *g64_digest);
    // All ones is a single endless sync with no block to find. The digest must then be missing
    // altogether, not taken over the tracks that did decode.
    slots[20].revolution = Bytes(7142, 0xFF);
    EXPECT_FALSE(catalogue::decoded_sectors_digest(kept(*decode(fixture::build_g64(slots)))));
}

TEST(CatalogueFingerprints, TracksEqualUpToRotation)
{
    const Bytes g64 = fixture::disk_g64(ID, 40);
    const Bytes dump = fixture::dump_from_g64(g64, 11);
    const auto from_g64 = catalogue::track_digests(g64_full_track_revolutions(read_g64(g64)));
    const auto from_dump = catalogue::track_digests(fixture::dump_revolutions(dump));
    EXPECT_EQ(from_g64.track, from_dump.track);
    EXPECT_EQ(from_g64.gcr, from_dump.gcr);
    // Track t's digest is at index t - 1. The disk was built with 40 tracks, so indexes 40 and 41
    // must be empty.
    for (int t = 1; t <= 42; ++t)
        EXPECT_EQ(from_g64.track[static_cast<std::size_t>(t - 1)].has_value(), t <= 40) << t;

    // Track 1's digest against sha256sum of its least rotation, found by trial;
    // gcr against sha256sum of the 42 digests with zeros for 41 and 42.
    const fixture::TempDir dir;
    const Bytes track1 = fixture::regular_track(1, ID);
    Bytes least = track1;
    // Tries every other starting byte and keeps the lexicographically smallest result, which does
    // not depend on where the revolution was cut.
    for (std::size_t s = 1; s < track1.size(); ++s)
        least = std::min(least, fixture::rotated(track1, s));
    fixture::write_file(dir.path / "track1", least);
    EXPECT_EQ(catalogue::hex(*from_g64.track[0]), tool_digest("/usr/bin/sha256sum", dir.path / "track1"));
    Bytes all;
    for (const auto& d : from_g64.track) {
        // An absent track still takes its 32 bytes, so each digest keeps its place and the whole
        // comes to 42 * 32 = 1344 bytes.
        const catalogue::Sha256 digest = d.value_or(catalogue::Sha256{});
        all.insert(all.end(), digest.begin(), digest.end());
    }
    fixture::write_file(dir.path / "all", all);
    EXPECT_EQ(catalogue::hex(from_g64.gcr), tool_digest("/usr/bin/sha256sum", dir.path / "all"));

    // A filler, a killer track and a changed byte.
    std::vector<fixture::G64Slot> slots(84);
    for (int t = 1; t <= 3; ++t)
        slots[static_cast<std::size_t>(2 * (t - 1))] = {fixture::regular_track(t, ID), 3};
    // The one 0xFF keeps the filler from being uniform, and it must still get no digest.
    Bytes filler(7692, GAP_BYTE);
    filler[0] = 0xFF;
    slots[0].revolution = filler;
    slots[2].revolution = Bytes(7692, 0xFF);
    // A single flipped bit must leave track 3 with a digest, but a different one, since only
    // rotation may go unnoticed.
    slots[4].revolution[3000] ^= 0x01;
    const auto damaged = catalogue::track_digests(g64_full_track_revolutions(read_g64(fixture::build_g64(slots))));
    EXPECT_FALSE(damaged.track[0]);
    EXPECT_FALSE(damaged.track[1]);
    ASSERT_TRUE(damaged.track[2]);
    EXPECT_NE(*damaged.track[2], *from_g64.track[2]);
}

} // namespace

namespace {

TEST(CatalogueFiles, AsTheDosChainsThem)
{
    const fixture::TempDir dir;
    // Bit 7 of the type byte marks a file closed and the low bits give its kind, so 0x01 is an
    // unclosed SEQ and 0xC2 a closed PRG with the lock bit set as well. The split literal ends the
    // hex escape before the B, which is itself a hex digit.
    std::vector<fixture::D64File> files = {
        {"HELLO", 0x82, fixture::file_bytes(3000, 1)},
        {"RECORDS", 0x84, fixture::file_bytes(130 * 254, 2), 64},
        {"GONE", 0x82, fixture::file_bytes(300, 3)},
        {"OPEN", 0x01, fixture::file_bytes(10, 4)},
        {"\xc1" "B\xa0" "C", 0x81, fixture::file_bytes(254, 5)},
        {"LOOPY", 0xC2, fixture::file_bytes(2000, 6)},
    };
    fixture::BuiltD64 built = fixture::build_d64(files);
    // Byte 2 of a directory entry is the file type. Zero there drops the file from the listing, so
    // the expected table skips index 2.
    built.image[built.entry_at[2] + 2] = 0x00; // GONE scratched
    // The first two bytes of a block name the next track and sector. Block 5 of LOOPY is linked
    // back to block 1, so a reader gets blocks 0 to 5, 6 * 254 = 1524 bytes, before it meets a
    // block again.
    const auto [t, s] = built.chains[5][5];
    const auto [t1, s1] = built.chains[5][1];
    built.image[fixture::d64_offset(t, s)] = static_cast<std::uint8_t>(t1);
    built.image[fixture::d64_offset(t, s) + 1] = static_cast<std::uint8_t>(s1);

    const auto listed = catalogue::directory_files(view_d64(built.image));
    ASSERT_TRUE(listed);
    struct Expected {
        const char* name;
        const char* type;
        int blocks;
        bool closed;
        std::size_t file; // index in `files`
        std::size_t bytes;
        std::string fault;
    };
    // The block count does not follow the bytes read: LOOPY still shows 8 (2000 / 254 rounded up)
    // though only six blocks are reached. RECORDS has 130 data blocks and two side sectors, hence
    // 132.
    const std::vector<Expected> expected = {
        {"HELLO", "PRG", 12, true, 0, 3000, ""},
        {"RECORDS", "REL", 132, true, 1, 130 * 254, ""}, // the data chain only, the count with the side sectors
        {"OPEN", "SEQ", 1, false, 3, 10, ""},
        {"\\xc1B\\xa0C", "SEQ", 1, true, 4, 254, ""},
        {"LOOPY", "PRG", 8, true, 5, 6 * 254, "loops: track " + std::to_string(t) + " sector " + std::to_string(s) +
                                              " links to track " + std::to_string(t1) + " sector " +
                                              std::to_string(s1) + " again"},
    };
    // A wrong count must stop the test here, because the loop indexes the listing by the expected
    // table.
    ASSERT_EQ(listed->size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const auto& f = (*listed)[i];
        const auto& e = expected[i];
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.type, e.type) << e.name;
        EXPECT_EQ(f.blocks, e.blocks) << e.name;
        EXPECT_EQ(f.closed, e.closed) << e.name;
        EXPECT_EQ(f.size, e.bytes) << e.name;
        EXPECT_EQ(f.fault.value_or(""), e.fault) << e.name;
        const Bytes& written = files[e.file].bytes;
        const fs::path file = dir.path / ("file" + std::to_string(i));
        // The file is cut to e.bytes because LOOPY's digest covers just what was read before the
        // loop closed.
        fixture::write_file(file, Bytes(written.begin(), written.begin() + static_cast<std::ptrdiff_t>(e.bytes)));
        EXPECT_EQ(catalogue::hex(f.sha256), tool_digest("/usr/bin/sha256sum", file)) << e.name;
    }

    Bytes cut = built.image;
    // Tracks 1 to 17 hold 21 sectors each, and 17 * 21 * 256 = 91392. Without the directory track
    // the result must be absent, not an empty list.
    cut.resize(91392); // ends before track 18
    EXPECT_FALSE(catalogue::directory_files(view_d64(cut)));
}

} // namespace
