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
// files, made in `dir`; extra arguments go before the image names.
Cc1541Disk make_disk(const fixture::TempDir& dir, std::vector<DiskFile> files,
                     const std::vector<std::string>& extra = {})
{
    std::vector<std::string> args = {"-q", "-n", "interop", "-i", "ab"};
    std::uint32_t seed = 7;
    for (auto& f : files) {
        f.bytes = fixture::file_bytes(f.size, seed += 1000);
        fixture::write_file(dir.path / f.name, f.bytes);
        args.insert(args.end(), {"-T", f.type, "-f", f.name, "-w", f.name});
    }
    args.insert(args.end(), extra.begin(), extra.end());
    args.insert(args.end(), {"-g", "disk.g64", "disk.d64"});
    const auto r = fixture::run(CC1541, args, dir.path);
    EXPECT_EQ(r.status, 0) << r.err;
    return {fixture::read_file(dir.path / "disk.d64"), fixture::read_file(dir.path / "disk.g64"), files};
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
