// The D64 checks: every known size and odd ones, error bytes, and the DOS's
// structures broken one at a time on a disk written by the fixture.
#include <gtest/gtest.h>

#include <functional>

#include "fixture.hpp"
#include "gcr/d64_check.hpp"
#include "gcr/d64_directory.hpp"

namespace {

using fixture::Bytes;

// One line per finding, in the order the check gives them, each closed by a newline. A disk
// without findings gives the empty string, so comparing with "" asserts that nothing at all was
// reported.
std::string text(const Findings& findings)
{
    std::string s;
    for (const auto& f : findings)
        s += f.rule + " | " + f.where + (f.refused ? " | refused" : "") + "\n";
    return s;
}

std::string check(const Bytes& d64)
{
    return text(check_d64(view_d64(d64)));
}

// Nine files, so the directory takes two sectors (18/1, then 18/4): small
// and long PRG files, a SEQ, and a REL file whose 130 data blocks need two
// side sectors.
std::vector<fixture::D64File> files()
{
    // A sector carries 254 data bytes behind its two link bytes, so 3000 bytes take 12 blocks (11
    // * 254 = 2794, 206 left over), while 254 bytes fill one block exactly. The expected block
    // counts below rest on these lengths.
    std::vector<fixture::D64File> f = {
        {"HELLO", 0x82, fixture::file_bytes(3000, 1)}, {"ONE", 0x82, fixture::file_bytes(1, 2)},
        {"EXACT", 0x81, fixture::file_bytes(254, 3)},  {"RECORDS", 0x84, fixture::file_bytes(130 * 254, 4), 64},
    };
    // 600 bytes make three blocks each. These five bring the directory to nine entries, one more
    // than the eight that fit in a sector.
    for (int i = 0; i < 5; ++i)
        f.push_back({"FILE" + std::to_string(i), 0x82, fixture::file_bytes(600, 10 + static_cast<std::uint32_t>(i))});
    return f;
}

// A fresh disk for each damage. d64 refers to the image inside built, so every helper edits the
// same bytes; a copied Disk would still refer to the image of the one it was copied from, which is
// why the damage functions take it by reference.
struct Disk {
    fixture::BuiltD64 built = fixture::build_d64(files());
    Bytes& d64 = built.image;

    std::uint8_t& at(int track, int sector, std::size_t byte) { return d64.at(fixture::d64_offset(track, sector) + byte); }
    // Overwrites the first two bytes of a sector, where the DOS keeps the track and sector of the
    // next one. The target is not checked, so links to places that do not exist can be made.
    void link(std::pair<int, int> from, std::pair<int, int> to)
    {
        at(from.first, from.second, 0) = static_cast<std::uint8_t>(to.first);
        at(from.first, from.second, 1) = static_cast<std::uint8_t>(to.second);
    }
    // Both indexes count from 0, while findings number the entries from 1: chain(0, 2) is the
    // third block of "entry 1".
    std::pair<int, int> chain(std::size_t file, std::size_t k) { return built.chains.at(file).at(k); }
    // The offsets count from the start of the directory entry: 2 is the file type, 3 and 4 the
    // start track and sector, 30 the low byte of the block count.
    std::uint8_t& entry(std::size_t file, std::size_t byte) { return d64.at(built.entry_at.at(file) + byte); }
    Bytes with_error_bytes(std::uint8_t code)
    {
        // Works on a copy and appends one byte per sector: 174848 / 256 = 683 sectors, and 683 *
        // 257 = 175531 bytes. The sector data before them stays as it was.
        Bytes b = d64;
        b.resize(d64.size() / 256 * 257, code);
        return b;
    }
};

TEST(D64Check, KnownAndOddSizes)
{
    struct Case {
        int tracks;
        bool error_bytes;
        std::size_t size;
    };
    for (const Case c : {Case{35, false, 174848}, Case{35, true, 175531}, Case{40, false, 196608},
                         Case{40, true, 197376}, Case{42, false, 205312}, Case{42, true, 206114}}) {
        Bytes d64 = fixture::build_d64(files(), c.tracks).image;
        if (c.error_bytes)
            d64.resize(d64.size() / 256 * 257, 0x01);
        // Stops here if the fixture builds another size, since the layout checks after it would
        // then judge the wrong case.
        ASSERT_EQ(d64.size(), c.size);
        const D64Layout layout = d64_layout(d64.size());
        EXPECT_EQ(layout.tracks, c.tracks);
        EXPECT_EQ(layout.error_bytes, c.error_bytes);
        EXPECT_TRUE(layout.known_size);
        EXPECT_EQ(check(d64), "") << c.size;
    }
    const Bytes d64 = fixture::build_d64(files()).image;
    // Sizes one byte off a known one, far too short, and beyond the largest.
    for (const std::size_t size : {std::size_t{0}, std::size_t{1000}, std::size_t{174847}, std::size_t{174849},
                                   std::size_t{175530}, std::size_t{196607}, std::size_t{300000}}) {
        Bytes odd = d64;
        odd.resize(size, 0);
        // The size must be the only finding: at 1000 bytes track 18 is gone entirely, yet nothing
        // about the directory may be added.
        EXPECT_EQ(check(odd), "size is no D64 size | file: " + std::to_string(size) + " bytes | refused\n") << size;
        EXPECT_FALSE(d64_layout(size).error_bytes);
    }
    // Only whole sectors count: 174847 bytes hold 682 of them and 255 bytes over. One byte short
    // of 40 tracks falls back to 35, and anything too long stays at 42.
    EXPECT_EQ(d64_layout(174847).sectors, 682u);
    EXPECT_EQ(d64_layout(196607).tracks, 35);
    EXPECT_EQ(d64_layout(300000).tracks, 42);
}

TEST(D64Check, ErrorBytes)
{
    Disk disk;
    Bytes zeros = disk.with_error_bytes(0x00);
    Bytes codes = disk.with_error_bytes(0x01);
    // Every code the controller reports, one sector each, on track 1.
    const std::uint8_t controller[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15};
    for (std::size_t i = 0; i < sizeof controller; ++i)
        codes[174848 + 40 + i] = controller[i];
    Bytes strange = disk.with_error_bytes(0x01);
    strange[174848 + 5] = 0x20;
    strange[174848 + 21] = 0x0C; // track 2 sector 0
    // A neighbour with the same code, so that both must be joined into one finding with a range.
    strange[174848 + 22] = 0x0C;
    // Index 682 is the last of the 683 sectors, track 35 sector 16.
    strange[174848 + 682] = 0x00;
    EXPECT_EQ(check(zeros), "error byte 0 used for no error | track 1 sector 0 to track 35 sector 16 (683 sectors)\n");
    EXPECT_EQ(check(codes), "");
    EXPECT_EQ(check(strange), "error byte no drive reports | track 1 sector 5: 0x20\n"
                              "error byte no drive reports | track 2 sector 0 to track 2 sector 1 (2 sectors): 0x0c\n"
                              "error byte 0 used for no error | track 35 sector 16\n");
}

TEST(D64Check, EachDirectoryRuleOnItsOwn)
{
    struct Case {
        const char* name;
        std::function<void(Disk&)> damage;
        std::string findings;
    };
    // In track 18 sector 0 the four bytes at 4 * track are the free count and three bitmap bytes,
    // so 4 * 20 + 1 is the bitmap of sectors 0 to 7. Flipping bit 0 there leaves 18 of the 19
    // sectors free against a count of 19. In the cross-linked case FILE1 runs 8/2, 8/3, 8/6, 8/7:
    // four blocks, and only the first shared sector is named.
    const std::vector<Case> cases = {
        {"sound", [](Disk&) {}, ""},
        {"BAM free count", [](Disk& d) { d.at(18, 0, 4 * 5) += 1; }, // a track full of files
         "BAM free count disagrees with its bitmap | track 5: count 1, bitmap 0 free\n"},
        {"BAM bitmap", [](Disk& d) { d.at(18, 0, 4 * 20 + 1) ^= 0x01; },
         "BAM free count disagrees with its bitmap | track 20: count 19, bitmap 18 free\n"},
        {"BAM link", [](Disk& d) { d.link({18, 0}, {18, 19}); }, "BAM link out of range | track 18 sector 0: link to track 18 sector 19\n"},
        {"directory loops", [](Disk& d) { d.link({18, 4}, {18, 1}); },
         "directory chain loops | track 18 sector 4 links to track 18 sector 1 again\n"},
        {"directory leaves track 18", [](Disk& d) { d.link({18, 1}, {17, 0}); },
         "directory chain leaves track 18 | track 18 sector 1 links to track 17 sector 0\n"},
        {"directory link out of range", [](Disk& d) { d.link({18, 1}, {18, 19}); },
         "directory chain link out of range | track 18 sector 1 links to track 18 sector 19\n"},
        {"file link out of range", [](Disk& d) { d.link(d.chain(0, 2), {36, 0}); },
         "file chain link out of range | entry 1 \"HELLO\": track 1 sector 2 links to track 36 sector 0\n"},
        {"file starts out of range", [](Disk& d) { d.entry(1, 4) = 21; },
         "file chain link out of range | entry 2 \"ONE\": starts at track 1 sector 21\n"},
        {"file loops", [](Disk& d) { d.link(d.chain(0, 5), d.chain(0, 1)); },
         "file chain loops | entry 1 \"HELLO\": track 1 sector 5 links to track 1 sector 1 again\n"},
        {"cross-linked files", [](Disk& d) { d.link(d.chain(5, 1), d.chain(6, 1)); },
         // FILE1 runs on into FILE2's tail, one block longer than its count
         "block count disagrees with the chain | entry 6 \"FILE1\": 3 blocks, chain 4\n"
         "files share a sector | track 8 sector 6: entry 6 \"FILE1\" and entry 7 \"FILE2\"\n"},
        {"file into the directory", [](Disk& d) { d.link(d.chain(2, 0), {18, 4}); },
         "file shares a sector with the directory | track 18 sector 4: entry 3 \"EXACT\"\n"
         "block count disagrees with the chain | entry 3 \"EXACT\": 1 blocks, chain 2\n"},
        {"last sector's index", [](Disk& d) { d.at(d.chain(1, 0).first, d.chain(1, 0).second, 1) = 1; },
         "file's last sector index below 2 | entry 2 \"ONE\": track 1 sector 12, index 1\n"},
        {"block count", [](Disk& d) { d.entry(0, 30) = 11; },
         "block count disagrees with the chain | entry 1 \"HELLO\": 11 blocks, chain 12\n"},
        {"REL block count leaves out the side sectors", [](Disk& d) { d.entry(3, 30) = 130; },
         "block count disagrees with the chain | entry 4 \"RECORDS\": 130 blocks, chain 132\n"},
        {"REL side sectors loop", [](Disk& d) { d.link(d.built.side_chains[3][1], d.built.side_chains[3][0]); },
         "side-sector chain loops | entry 4 \"RECORDS\": track 7 sector 19 links to track 7 sector 18 again\n"},
        {"unclosed file: end and count not judged",
         [](Disk& d) {
             // 0x82 without its top bit is a file never closed. A count of 0 against 12 blocks
             // must then pass.
             d.entry(0, 2) = 0x02;
             d.entry(0, 30) = 0;
         },
         ""},
        {"scratched entry: not judged",
         [](Disk& d) {
             d.entry(0, 2) = 0x00;
             // Track 99 exists on no disk, so a finding would show that the scratched entry's
             // chain was followed.
             d.entry(0, 3) = 99;
         },
         ""},
    };
    for (const auto& c : cases) {
        Disk disk;
        c.damage(disk);
        // The whole text is compared, so a damage that sets off a second rule fails the case too.
        EXPECT_EQ(check(disk.d64), c.findings) << c.name;
    }
}

TEST(D64Check, UnreadableSectorsStopTheChainsSilently)
{
    Disk disk;
    Bytes d64 = disk.with_error_bytes(0x01);
    const auto [t, s] = disk.chain(0, 3);
    // A sector's offset divided by 256 is its running number, which is also the place of its error
    // byte.
    d64[174848 + fixture::d64_offset(t, s) / 256] = 5; // data checksum error
    d64[174848 + fixture::d64_offset(18, 4) / 256] = 4; // the directory's second sector
    // HELLO now breaks off after three blocks against a count of 12, but a chain cut by a read
    // error says nothing about the count.
    EXPECT_EQ(check(d64), "");
    const auto dir = read_directory(view_d64(d64));
    ASSERT_TRUE(dir);
    EXPECT_EQ(dir->chain.end, ChainEnd::unreadable);
    // The eight entries of 18/1 survive; the ninth, FILE4, was in 18/4.
    EXPECT_EQ(dir->entries.size(), 8u);
    // Track 18 sector 0 unreadable: no directory at all.
    d64[174848 + fixture::d64_offset(18, 0) / 256] = 9;
    EXPECT_FALSE(read_directory(view_d64(d64)));
    EXPECT_EQ(check(d64), "");
}

} // namespace
