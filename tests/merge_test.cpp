#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "fixture.hpp"
#include "gcr/merge.hpp"

namespace {

using fixture::Bytes;
using Data = std::array<std::uint8_t, SECTOR_DATA_SIZE>;
using C = SectorErrorCode;

// ---- merge_sector ------------------------------------------------------------

// Three different data of a sector, named by letter.
Data data_of(char which)
{
    const SectorBuffer b = fixture::data_block(static_cast<std::uint32_t>(which));
    Data d{};
    std::copy_n(b.begin() + DATA_FIRST, SECTOR_DATA_SIZE, d.begin());
    return d;
}

struct Read {
    int code;
    char data; // 'A', 'B' or 'C'
};

struct MergeCase {
    const char* what;
    std::vector<Read> reads;
    std::size_t from;
    int code;
    bool unstable;
};

TEST(MergeSector, Table)
{
    const MergeCase cases[] = {
        // Good reads.
        {"one good read", {{1, 'A'}}, 0, 1, false},
        {"all good, one data", {{1, 'A'}, {1, 'A'}, {1, 'A'}}, 0, 1, false},
        {"a bad read before the good ones", {{5, 'A'}, {1, 'A'}, {1, 'A'}}, 1, 1, false},
        {"two against one: the majority", {{1, 'B'}, {1, 'A'}, {1, 'A'}}, 1, 1, true},
        {"one each: the first read's data", {{1, 'B'}, {1, 'A'}}, 0, 1, true},
        {"one each behind a bad read", {{5, 'A'}, {1, 'B'}, {1, 'C'}}, 1, 1, true},
        {"the majority first met later", {{1, 'A'}, {1, 'B'}, {1, 'C'}, {1, 'B'}}, 1, 1, true},
        {"two each: the first of the two", {{1, 'C'}, {1, 'B'}, {1, 'C'}, {1, 'B'}}, 0, 1, true},
        {"bad reads do not vote", {{5, 'B'}, {1, 'A'}, {5, 'B'}, {1, 'B'}, {1, 'A'}}, 1, 1, true},
        {"a good read among bad ones", {{2, 'A'}, {3, 'A'}, {1, 'C'}, {5, 'A'}}, 2, 1, false},
        // No good read: the order 5, 11, 9, 4, 2, 3.
        {"every failure", {{3, 'A'}, {2, 'A'}, {4, 'A'}, {9, 'A'}, {11, 'A'}, {5, 'A'}}, 5, 5, false},
        {"ID mismatch before header checksum", {{9, 'A'}, {11, 'A'}}, 1, 11, false},
        {"header checksum before data not found", {{4, 'A'}, {9, 'A'}}, 1, 9, false},
        {"data not found before header not found", {{2, 'A'}, {4, 'A'}}, 1, 4, false},
        {"header not found before no sync", {{3, 'A'}, {2, 'A'}}, 1, 2, false},
        {"equal codes: the first", {{11, 'A'}, {5, 'B'}, {5, 'C'}}, 1, 5, false},
        {"bad reads' data differing is not unstable", {{4, 'A'}, {4, 'B'}}, 0, 4, false},
        {"one bad read", {{3, 'A'}}, 0, 3, false},
        {"a code outside the order comes last", {{0, 'A'}, {3, 'B'}}, 1, 3, false},
        {"only codes outside the order", {{0, 'A'}, {0, 'B'}}, 0, 0, false},
    };
    const std::array<Data, 3> data = {data_of('A'), data_of('B'), data_of('C')};
    for (const auto& c : cases) {
        std::vector<SectorRead> reads;
        std::vector<C> codes;
        for (const Read& r : c.reads) {
            reads.push_back({static_cast<C>(r.code), data[static_cast<std::size_t>(r.data - 'A')]});
            codes.push_back(static_cast<C>(r.code));
        }
        const MergedSector m = merge_sector(reads);
        EXPECT_EQ(m.from, c.from) << c.what;
        EXPECT_EQ(m.code, static_cast<C>(c.code)) << c.what;
        EXPECT_EQ(m.unstable, c.unstable) << c.what;
        EXPECT_EQ(m.codes, codes) << c.what;
    }
}

// ---- choose_slot_read --------------------------------------------------------

struct SlotCase {
    const char* what;
    std::size_t slot;
    std::vector<SlotRead> reads;
    std::optional<std::size_t> chosen;
};

TEST(ChooseSlotRead, Table)
{
    const SlotCase cases[] = {
        {"track 1: most good sectors", 0, {{true, 20}, {true, 21}, {true, 21}}, 1},
        {"track 1: equals, the first", 0, {{true, 21}, {true, 21}}, 0},
        {"track 1: a read without a revolution is passed over", 0, {{false, 21}, {true, 3}}, 1},
        {"track 18", 34, {{true, 5}, {false, 19}, {true, 12}, {true, 12}}, 2},
        {"track 40 still counts sectors", 78, {{true, 0}, {true, 17}}, 1},
        {"track 1.5: the first with a revolution", 1, {{false, 0}, {true, 0}, {true, 21}}, 1},
        {"track 39.5", 77, {{true, 0}, {true, 17}}, 0},
        {"track 41: the first", 80, {{true, 0}, {true, 17}}, 0},
        {"track 42.5, the last slot", 83, {{false, 0}, {true, 0}}, 1},
        {"no read has a revolution", 0, {{false, 21}, {false, 21}}, std::nullopt},
        {"half track without any", 1, {{false, 0}}, std::nullopt},
        {"no reads", 0, {}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(choose_slot_read(c.slot, c.reads), c.chosen) << c.what;
}

// ---- one_disk ------------------------------------------------------------------

DiskName name_of(const char* text)
{
    DiskName n{};
    n.fill(DISK_NAME_PADDING);
    for (std::size_t i = 0; text[i] != '\0' && i < n.size(); ++i)
        n[i] = static_cast<std::uint8_t>(text[i]);
    return n;
}

struct IdentityCase {
    const char* what;
    std::vector<ReadIdentity> reads;
    bool one;
};

TEST(OneDisk, Table)
{
    const DiskId ab = {0x41, 0x42}, ba = {0x42, 0x41}, other = {0x39, 0x39};
    const DiskName games = name_of("GAMES"), work = name_of("WORK");
    const IdentityCase cases[] = {
        {"one ID, one name", {{ab, games}, {ab, games}, {ab, games}}, true},
        {"another ID", {{ab, games}, {other, games}}, false},
        {"the ID's bytes swapped", {{ab, games}, {ba, games}}, false},
        {"one ID, two names: two disks", {{ab, games}, {ab, work}}, false},
        {"a read without an ID", {{ab, games}, {std::nullopt, games}}, false},
        {"the first read without an ID", {{std::nullopt, games}, {ab, games}}, false},
        {"a lone read without an ID", {{std::nullopt, std::nullopt}}, false},
        {"a name that did not decode agrees", {{ab, std::nullopt}, {ab, games}, {ab, games}}, true},
        {"but does not join two names", {{ab, games}, {ab, std::nullopt}, {ab, work}}, false},
        {"no name decoded anywhere", {{ab, std::nullopt}, {ab, std::nullopt}}, true},
        {"a lone read", {{ab, games}}, true},
        {"no reads", {}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(one_disk(c.reads), c.one) << c.what;
}

TEST(DiskName, SixteenBytesAt0x90)
{
    Data directory{};
    for (std::size_t i = 0; i < directory.size(); ++i)
        directory[i] = static_cast<std::uint8_t>(i);
    const DiskName name = disk_name(directory);
    for (std::size_t i = 0; i < name.size(); ++i)
        EXPECT_EQ(name[i], 0x90 + i) << i;
}

} // namespace
