/*
 * Checks the GCR codec, which turns four data bytes into five GCR bytes and back, each nybble
 * travelling as a five-bit code. The lookup tables are held against a separately written code book
 * first. Known groups then pin down the bit order, the bounds of each write and the decoder's
 * result, and random groups show that decoding undoes encoding. The last test takes its
 * expectations from the decode tables themselves, so it relies on the table tests to catch a wrong
 * entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <random>

#include "gcr/codec.hpp"

using namespace gcr;

namespace {

using Data = std::array<std::uint8_t, 4>;
using Gcr = std::array<std::uint8_t, 5>;

// The drive's code book, written out on its own so that the tables of the
// codec are checked against it rather than against themselves.
constexpr std::array<std::uint8_t, 16> CODE_OF_NYBBLE = {
    0x0A, 0x0B, 0x12, 0x13, 0x0E, 0x0F, 0x16, 0x17, 0x09, 0x19, 0x1A, 0x1B, 0x0D, 0x1D, 0x1E, 0x15,
};
// The 16 five-bit values that the code book leaves out; together the two lists must cover 0 to 31
// without overlap.
constexpr std::array<std::uint8_t, 16> INVALID_CODES = {
    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x0C, 0x10, 0x11, 0x14, 0x18, 0x1C, 0x1F,
};

TEST(CodecTables, EncodeTableIsTheCodeBook)
{
    for (unsigned nybble = 0; nybble < 16; ++nybble)
        EXPECT_EQ(gcr_encode_table[nybble], CODE_OF_NYBBLE[nybble]) << "nybble " << nybble;
}

TEST(CodecTables, DecodeTablesInvertTheCodeBookAndRejectTheRest)
{
    for (unsigned code = 0; code < 32; ++code) {
        const bool invalid = std::find(INVALID_CODES.begin(), INVALID_CODES.end(), code) != INVALID_CODES.end();
        const auto* hit = std::find(CODE_OF_NYBBLE.begin(), CODE_OF_NYBBLE.end(), code);
        // Guards the test's own lists: a code found in both or in neither stops the test before
        // the tables are judged.
        ASSERT_EQ(invalid, hit == CODE_OF_NYBBLE.end()) << "code " << code;
        // For an invalid code this comes to 16, which is harmless because the expectations below
        // then take 0xFF instead.
        const unsigned nybble = static_cast<unsigned>(hit - CODE_OF_NYBBLE.begin());
        // The high table holds its nybble already shifted, so a byte is one OR: code 0x19 stands
        // for nybble 9 and gives 0x90 here, 0x09 in the low table.
        EXPECT_EQ(gcr_decode_high_table[code], invalid ? 0xFF : nybble << 4) << "code " << code;
        EXPECT_EQ(gcr_decode_low_table[code], invalid ? 0xFF : nybble) << "code " << code;
    }
}

struct EncodeCase {
    Data data;
    Gcr gcr;
};

TEST(CodecEncode, KnownGroups)
{
    const EncodeCase cases[] = {
        {{0x00, 0x00, 0x00, 0x00}, {0x52, 0x94, 0xA5, 0x29, 0x4A}},
        {{0xFF, 0xFF, 0xFF, 0xFF}, {0xAD, 0x6B, 0x5A, 0xD6, 0xB5}},
        {{0x12, 0x34, 0x56, 0x78}, {0x5C, 0xA6, 0xE7, 0xDA, 0xE9}},
        // A header block's first group starts with 0x52, a data block's with 0x55.
        {{0x08, 0x00, 0x00, 0x00}, {0x52, 0x54, 0xA5, 0x29, 0x4A}},
        {{0x07, 0x00, 0x00, 0x00}, {0x55, 0xD4, 0xA5, 0x29, 0x4A}},
    };
    for (const auto& c : cases) {
        // The bytes around the group show that nothing beyond its five is written.
        std::array<std::uint8_t, 7> out;
        out.fill(0xEE);
        gcr_encode_group(c.data.data(), out.data() + 1);
        EXPECT_EQ(out[0], 0xEE);
        EXPECT_EQ(out[6], 0xEE);
        EXPECT_TRUE(std::equal(c.gcr.begin(), c.gcr.end(), out.begin() + 1))
            << "data " << int{c.data[0]} << " " << int{c.data[1]} << " " << int{c.data[2]} << " " << int{c.data[3]};
    }
}

struct DecodeCase {
    const char* what;
    Gcr gcr;
    Data data;
    // Index of the first data byte with an invalid code, or 4 if all eight codes are valid.
    int result;
};

// A bad code spoils only its own byte, to 0xFF, and the bytes after it are still decoded. Since
// 0xFF is also valid data, only the result tells the two apart. In "fourth code invalid", the last
// bit of 0xA6 and the top four of 0x07 form code 0, so byte 1 becomes 0xFF and the result is 1.
TEST(CodecDecode, KnownGroups)
{
    const DecodeCase cases[] = {
        {"gap bytes", {0x55, 0x55, 0x55, 0x55, 0x55}, {0x0F, 0x0F, 0x0F, 0x0F}, 4},
        {"all zero bits", {0x00, 0x00, 0x00, 0x00, 0x00}, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"all one bits", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF}, 0},
        {"data byte 0xFF is valid", {0xAD, 0x6B, 0x5A, 0xD6, 0xB5}, {0xFF, 0xFF, 0xFF, 0xFF}, 4},
        {"last code invalid", {0x5C, 0xA6, 0xE7, 0xDA, 0xE0}, {0x12, 0x34, 0x56, 0xFF}, 3},
        {"first code invalid", {0x04, 0xA6, 0xE7, 0xDA, 0xE9}, {0xFF, 0x34, 0x56, 0x78}, 0},
        {"first and last invalid", {0x04, 0xA6, 0xE7, 0xDA, 0xE0}, {0xFF, 0x34, 0x56, 0xFF}, 0},
        // Codes that straddle two GCR bytes.
        {"fourth code invalid", {0x5C, 0xA6, 0x07, 0xDA, 0xE9}, {0x12, 0xFF, 0x56, 0x78}, 1},
        {"seventh code invalid", {0x5C, 0xA6, 0xE7, 0xD8, 0x09}, {0x12, 0x34, 0x56, 0xFF}, 3},
        {"fifth code invalid", {0x5C, 0xA6, 0xE0, 0x5A, 0xE9}, {0x12, 0x34, 0xFF, 0x78}, 2},
    };
    for (const auto& c : cases) {
        std::array<std::uint8_t, 6> out;
        out.fill(0xEE);
        EXPECT_EQ(gcr_decode_group(c.gcr.data(), out.data() + 1), c.result) << c.what;
        EXPECT_TRUE(std::equal(c.data.begin(), c.data.end(), out.begin() + 1)) << c.what;
        EXPECT_EQ(out[0], 0xEE) << c.what;
        EXPECT_EQ(out[5], 0xEE) << c.what;
    }
}

TEST(CodecRoundTrip, EveryEncodedGroupDecodesBack)
{
    // The fixed seed gives the same groups on every run, so a failure can be repeated.
    std::mt19937 random(1541);
    for (int i = 0; i < 20000; ++i) {
        Data data;
        for (auto& b : data)
            b = static_cast<std::uint8_t>(random());
        Gcr gcr;
        gcr_encode_group(data.data(), gcr.data());
        Data back;
        ASSERT_EQ(gcr_decode_group(gcr.data(), back.data()), 4);
        ASSERT_EQ(back, data);
    }
}

} // namespace

TEST(CodecDecode, EveryPairOfCodesInEveryPlace)
{
    // Each data byte is the high table's entry for its even code ORed with
    // the low table's for its odd code; the result is the first byte with
    // an invalid code. Every pair of codes, in each of the four places, with
    // the other places holding valid codes or the invalid code 0.
    for (std::size_t place = 0; place < 4; ++place)
        for (const unsigned other : {0x0Au, 0x00u})
            for (unsigned pair = 0; pair < 1024; ++pair) {
                // Codes in stream order: entries 2k and 2k + 1 are the high and low nybble of byte
                // k.
                std::array<unsigned, 8> codes;
                codes.fill(other);
                // The ten bits of pair count through all 32 x 32 combinations: 331 gives codes
                // 0x0A and 0x0B, which is data byte 0x01.
                codes[2 * place] = pair >> 5;
                codes[2 * place + 1] = pair & 0x1F;
                std::uint64_t bits = 0;
                for (const unsigned c : codes)
                    bits = bits << 5 | c;
                Gcr gcr;
                // The eight codes fill the low 40 bits with the first code on top, so byte 0 comes
                // from a shift by 32 and byte 4 from a shift by 0.
                for (std::size_t i = 0; i < 5; ++i)
                    gcr[i] = static_cast<std::uint8_t>(bits >> (8 * (4 - i)));
                Data want;
                int result = 4;
                for (std::size_t k = 0; k < 4; ++k) {
                    const std::uint8_t high = gcr_decode_high_table[codes[2 * k]];
                    const std::uint8_t low = gcr_decode_low_table[codes[2 * k + 1]];
                    want[k] = static_cast<std::uint8_t>(high | low);
                    // The entries are tested one by one because two valid codes for 0xF also OR to
                    // 0xFF. The check for 4 keeps the first bad byte: with 0 as the other code and
                    // place 2, the result stays 0 whatever the pair.
                    if ((high == 0xFF || low == 0xFF) && result == 4)
                        result = static_cast<int>(k);
                }
                Data out;
                ASSERT_EQ(gcr_decode_group(gcr.data(), out.data()), result) << place << " " << pair;
                ASSERT_EQ(out, want) << place << " " << pair;
            }
}
