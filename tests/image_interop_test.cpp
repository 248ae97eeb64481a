// Images of an independent tool read back: cc1541 writes a disk with files
// as a D64 and a G64, and the G64 reader, the decoded disk, the D64
// directory and the catalogue's fingerprints must agree with what cc1541
// wrote. cc1541 is used as a black box; each test skips when it is not
// installed.
#include <gtest/gtest.h>

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "gcr/census.hpp"
#include "gcr/g64_check.hpp"
#include "gcr/g64_disk.hpp"
#include "gcr/g64_reader.hpp"

namespace {

using fixture::Bytes;

constexpr const char* CC1541 = "/usr/bin/cc1541";

struct DiskFile {
    std::string name; // lower case: cc1541 writes it as PETSCII that shows as upper-case ASCII
    std::size_t size;
    const char* type;
    Bytes bytes;
};

struct Cc1541Disk {
    Bytes d64, g64;
    std::vector<DiskFile> files;
};

// cc1541's images of a disk named "interop" with ID "ab" and the given
// files, made in `dir`; extra arguments go before the image names. cc1541
// writes no G64 of a 40-track disk: `g64` false leaves it out.
Cc1541Disk make_disk(const fixture::TempDir& dir, std::vector<DiskFile> files,
                     const std::vector<std::string>& extra = {}, bool g64 = true)
{
    std::vector<std::string> args = {"-q", "-n", "interop", "-i", "ab"};
    std::uint32_t seed = 7;
    for (auto& f : files) {
        f.bytes = fixture::file_bytes(f.size, seed += 1000);
        fixture::write_file(dir.path / f.name, f.bytes);
        args.insert(args.end(), {"-T", f.type, "-f", f.name, "-w", f.name});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    if (g64)
        args.insert(args.end(), {"-g", "disk.g64"});
    args.push_back("disk.d64");
    const auto r = fixture::run(CC1541, args, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    return {fixture::read_file(dir.path / "disk.d64"), g64 ? fixture::read_file(dir.path / "disk.g64") : Bytes{}, files};
}

const std::vector<DiskFile> FILES = {
    {"hello", 3000, "PRG", {}}, {"one", 1, "PRG", {}}, {"exact", 254, "SEQ", {}},
    {"twoblocks", 255, "USR", {}}, {"big", 60000, "PRG", {}},
};

TEST(ImageInterop, Cc1541G64DecodesToItsD64)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    const fixture::TempDir dir;
    const Cc1541Disk disk = make_disk(dir, FILES);
    ASSERT_EQ(disk.d64.size(), 174848u);

    const G64Image image = read_g64(disk.g64);
    ASSERT_EQ(image.header, G64HeaderStatus::ok);
    for (std::size_t k = 0; k < image.slots.size(); ++k)
        EXPECT_EQ(image.slots[k].status, k % 2 == 0 ? G64SlotStatus::present : G64SlotStatus::empty) << k;

    auto prepared = std::make_unique<PreparedTrack>();
    auto census = std::make_unique<Census>();
    auto decoded = std::make_unique<G64Disk>();
    decode_g64_disk(image, *decoded, *prepared, *census);
    // cc1541's G64 headers carry an ID of their own (not the BAM's): every
    // sector decoding against the one found is the test.
    EXPECT_EQ(decoded->id.source, IdSource::track18);
    EXPECT_EQ(decoded->tracks(), 35);
    Bytes sectors;
    for (int t = 1; t <= 35; ++t) {
        const TrackSectors& ts = decoded->track[static_cast<std::size_t>(t)];
        for (int s = 0; s < ts.count; ++s) {
            EXPECT_EQ(ts.decode[static_cast<std::size_t>(s)].code, SectorErrorCode::sector_ok) << t << "/" << s;
            sectors.insert(sectors.end(), ts.data[static_cast<std::size_t>(s)].begin(),
                           ts.data[static_cast<std::size_t>(s)].end());
        }
    }
    EXPECT_EQ(sectors, disk.d64);
    EXPECT_TRUE(check_g64(image).empty());
}

} // namespace

#include "catalogue/files.hpp"
#include "catalogue/fingerprint.hpp"
#include "gcr/d64_check.hpp"

namespace {

void expect_files_as_written(const std::optional<std::vector<catalogue::CatalogueFile>>& listed,
                             const std::vector<DiskFile>& files, const std::string& what)
{
    ASSERT_TRUE(listed) << what;
    ASSERT_EQ(listed->size(), files.size()) << what;
    for (std::size_t i = 0; i < files.size(); ++i) {
        const auto& f = (*listed)[i];
        std::string upper = files[i].name;
        for (auto& c : upper)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(f.name, upper) << what;
        EXPECT_EQ(f.type, files[i].type) << what;
        EXPECT_EQ(f.blocks, static_cast<int>((files[i].size + 253) / 254)) << what << " " << f.name;
        EXPECT_TRUE(f.closed) << what << " " << f.name;
        EXPECT_FALSE(f.fault) << what << " " << f.name << ": " << f.fault.value_or("");
        EXPECT_EQ(f.sha256, catalogue::sha256(files[i].bytes)) << what << " " << f.name;
    }
}

TEST(ImageInterop, Cc1541FilesAndFingerprints)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    const fixture::TempDir dir;
    const Cc1541Disk disk = make_disk(dir, FILES);
    const D64View d64 = view_d64(disk.d64);
    EXPECT_TRUE(check_d64(d64).empty());
    expect_files_as_written(catalogue::directory_files(d64), disk.files, "D64");

    // The G64's disk decoded and laid out as a D64: the same files, the
    // same sectors; and so for a dump read from that G64.
    const auto prepared = std::make_unique<PreparedTrack>();
    const auto census = std::make_unique<Census>();
    const auto decoded = std::make_unique<G64Disk>();
    decode_g64_disk(read_g64(disk.g64), *decoded, *prepared, *census);
    const auto tracks = std::span(decoded->track).subspan(1, 35);
    const Bytes from_g64 = d64_image_of(tracks);
    EXPECT_EQ(from_g64, disk.d64);
    expect_files_as_written(catalogue::directory_files(view_d64(from_g64)), disk.files, "G64");
    const auto sectors = catalogue::d64_sectors_digest(d64);
    EXPECT_EQ(catalogue::decoded_sectors_digest(tracks), sectors);
    const Bytes dump = fixture::dump_from_g64(disk.g64, 3, true);
    EXPECT_EQ(catalogue::decoded_sectors_digest(fixture::dump_track_sectors(dump)), sectors);

    // Tracks: the G64 and the dump read from it hold the same revolutions.
    const auto g64_tracks = catalogue::track_digests(g64_full_track_revolutions(read_g64(disk.g64)));
    const auto dump_tracks = catalogue::track_digests(fixture::dump_revolutions(dump));
    EXPECT_EQ(g64_tracks.gcr, dump_tracks.gcr);
    EXPECT_EQ(g64_tracks.track, dump_tracks.track);
}

TEST(ImageInterop, Cc1541DirectoryOddities)
{
    if (access(CC1541, X_OK) != 0)
        GTEST_SKIP() << "cc1541 is not installed (apt-get install -y cc1541); not tested";
    // -B writes a block count of its own for the next file, -O leaves it
    // unclosed; -4 writes 40 tracks.
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::size_t size;
        std::string findings;
    };
    const std::vector<Case> cases = {
        {"a wrong block count", {"-B", "7", "-f", "wrong", "-w", "hello"}, 174848,
         "block count disagrees with the chain | entry 6 \"WRONG\": 7 blocks, chain 12\n"},
        {"an unclosed file", {"-O", "-f", "open", "-w", "hello"}, 174848, ""},
        {"forty tracks", {"-4"}, 196608, ""},
    };
    for (const auto& c : cases) {
        const fixture::TempDir dir;
        const Cc1541Disk disk = make_disk(dir, FILES, c.args, c.size == 174848);
        ASSERT_EQ(disk.d64.size(), c.size) << c.name;
        std::string got;
        for (const auto& f : check_d64(view_d64(disk.d64)))
            got += f.rule + " | " + f.where + (f.refused ? " | refused" : "") + "\n";
        EXPECT_EQ(got, c.findings) << c.name;
        if (std::string(c.name) == "an unclosed file") {
            const auto listed = catalogue::directory_files(view_d64(disk.d64));
            ASSERT_TRUE(listed && listed->size() == 6);
            EXPECT_FALSE(listed->back().closed);
            EXPECT_EQ(listed->back().sha256, catalogue::sha256(disk.files[0].bytes));
        }
    }
}

} // namespace
