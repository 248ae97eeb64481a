// Sector decoding against the plain step-by-step reference: same code, same
// 260 bytes in the sector buffer, same message, on sound and damaged
// cycles, on cycles packed with syncs, and for unusual track and sector
// numbers.
#include <gtest/gtest.h>

#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fixture.hpp"
#include "literal_cycle.hpp"

namespace {

using fixture::Bytes;

// Used both to build the tracks and to decode them, so sound headers carry the ID that is asked
// for.
const DiskId ID = {0x41, 0x42};

struct Decoded {
    SectorErrorCode code;
    SectorBuffer buffer;
    std::string message;
};

// The rewind is needed twice over: the messages were written up to the end, and a stream must be
// repositioned between writing and reading. Keeping c an int tells EOF from a byte 0xFF.
std::string drain(std::FILE* f)
{
    std::string text;
    std::rewind(f);
    for (int c = std::fgetc(f); c != EOF; c = std::fgetc(f))
        text += static_cast<char>(c);
    return text;
}

// Runs one decoder on a cycle and collects all it leaves behind. An empty cycle is allowed and
// gives equal start and end pointers.
template <typename Decode>
Decoded decoded_by(Decode decode, const Bytes& cycle, int track, int sector)
{
    Decoded d{};
    // A known filling, so that bytes a decoder leaves untouched are compared too: if only one of
    // the two writes to the buffer before failing, the buffers differ.
    d.buffer.fill(0xA5);
    std::FILE* messages = std::tmpfile();
    d.code = decode(cycle.data(), cycle.data() + cycle.size(), d.buffer, track, sector, messages);
    d.message = drain(messages);
    std::fclose(messages);
    return d;
}

void expect_same(const Bytes& cycle, int track, int sector, const std::string& what)
{
    // The two decoders take the buffer differently, by reference and by pointer; the lambdas give
    // them one signature.
    const Decoded fast = decoded_by(
        [](const std::uint8_t* s, const std::uint8_t* e, SectorBuffer& b, int t, int n, std::FILE* m) {
            return fixture::decode_cycle(s, e, b, t, n, ID, m);
        },
        cycle, track, sector);
    const Decoded ref = decoded_by(
        [](const std::uint8_t* s, const std::uint8_t* e, SectorBuffer& b, int t, int n, std::FILE* m) {
            return literal::decode_sector(s, e, b.data(), t, n, ID, m);
        },
        cycle, track, sector);
    const std::string where = what + ", track " + std::to_string(track) + " sector " + std::to_string(sector);
    EXPECT_EQ(fast.code, ref.code) << where;
    // Compared as a bool, so a mismatch does not print both buffers.
    EXPECT_TRUE(fast.buffer == ref.buffer) << where << ": sector buffers differ";
    EXPECT_EQ(fast.message, ref.message) << where;
}

// The cycle that the library measures in a block read from `start`.
Bytes measured_cycle(const Bytes& revolution, std::size_t start)
{
    const TrackBlock block = fixture::block_from_revolution(revolution, start);
    const std::uint8_t* s = block.data();
    const std::uint8_t* e = nullptr;
    measure_track_cycle(s, e);
    // Copied out because s and e point into block, which ends with this function.
    return Bytes(s, e);
}

// The pattern must not be empty. The lengths used here are multiples of the pattern's, e.g. 6666 =
// 3 * 2222, so the pattern also runs on unbroken from the cycle's end to its start.
Bytes repeated(const Bytes& pattern, std::size_t length)
{
    Bytes r(length);
    for (std::size_t i = 0; i < length; ++i)
        r[i] = pattern[i % pattern.size()];
    return r;
}

TEST(DecodeOracle, EverySectorOfRegularAndDamagedTracks)
{
    // A fixed seed, so a failing cycle comes back on the next run.
    std::mt19937 rng(35);
    // One track from each of the four speed zones, with 21, 19, 18 and 17 sectors.
    for (const int track : {1, 18, 25, 31}) {
        const Bytes rev = fixture::regular_track(track, ID);
        std::vector<std::pair<std::string, Bytes>> cycles = {
            {"sound, as measured", measured_cycle(rev, 1234)},
            {"sound, cut at its start", rev},
        };
        // Bytes changed at random places: headers, data, syncs and gaps.
        for (int k = 0; k < 6; ++k) {
            // Each round starts from the sound track again and draws 1, 4, 7, 10, 13 or 16 places,
            // which may coincide.
            Bytes damaged = rev;
            for (int j = 0; j < 1 + k * 3; ++j)
                damaged[rng() % damaged.size()] = static_cast<std::uint8_t>(rng());
            cycles.emplace_back("damaged " + std::to_string(k), damaged);
        }
        // The sector loop runs one past the last, so a sector that the track lacks is asked for as
        // well.
        for (const auto& [name, cycle] : cycles)
            for (int sector = 0; sector <= fixture::sector_count(track); ++sector)
                expect_same(cycle, track, sector, name);
    }
}

TEST(DecodeOracle, CyclesPackedWithSyncsOrWithout)
{
    Bytes long_gap = fixture::regular_track(31, ID);
    std::fill(long_gap.begin() + 1000, long_gap.begin() + 1900, GAP_BYTE); // a stretch of 900 without sync
    const std::vector<std::pair<const char*, Bytes>> cycles = {
        {"0x57 0xFF", repeated({0x57, 0xFF}, 6018)},
        {"0x57 0xFF 0x52", repeated({0x57, 0xFF, 0x52}, 6666)},
        {"0xFF runs of two", repeated({0x55, 0xFF, 0xFF, 0x52}, 7000)},
        {"all 0xFF", repeated({0xFF}, 7000)},
        {"one 0xFF", [] {
             Bytes b(450, GAP_BYTE);
             b[10] = 0xFF;
             return b;
         }()},
        {"two lone 0xFF, 900 apart over both copies", [] {
             Bytes b(450, GAP_BYTE);
             b[10] = 0xFF;
             // The gaps around the cycle are unequal: 190 bytes one way, 260 over the wrap.
             b[200] = 0xFF;
             return b;
         }()},
        {"sync then 816 gap bytes", [] {
             Bytes b(5, 0xFF);
             b.insert(b.end(), 816, GAP_BYTE);
             return b;
         }()},
        {"sync then 815 gap bytes", [] {
             Bytes b(5, 0xFF);
             b.insert(b.end(), 815, GAP_BYTE);
             return b;
         }()},
        {"track with a long gap", long_gap},
        {"empty", {}},
        {"short: data block cut off", [] {
             Bytes b = fixture::regular_track(1, ID);
             // A data block takes 325 bytes on the track (260 * 5 / 4), so no whole one fits into
             // 200.
             b.resize(200);
             return b;
         }()},
    };
    // Sector 20 is the last on track 1.
    for (const auto& [name, cycle] : cycles)
        for (const int sector : {0, 1, 20})
            expect_same(cycle, 1, sector, name);
}

// After each candidate the header search goes on one byte past its sync, so
// a header behind a single 0xFF whose lead byte is that candidate's first
// byte is never seen; one two bytes further on is.
TEST(DecodeOracle, HeadersRightBehindTheCandidateBefore)
{
    auto track_with_lead_in = [](const Bytes& lead_in) {
        std::vector<Bytes> sectors;
        for (int s = 0; s < fixture::sector_count(1); ++s) {
            Bytes image = fixture::sector_image(fixture::disk_data_block(1, s), 1, s, ID);
            // Goes between the sync and the header of sector 3 alone, so the sync is followed by
            // the lead-in and the header comes right after that.
            if (s == 3)
                image.insert(image.begin() + SECTOR_SYNC_LENGTH, lead_in.begin(), lead_in.end());
            sectors.push_back(image);
        }
        return fixture::track_from_sectors(sectors, fixture::zone_length(3));
    };
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"0x57 0xFF before the header", {0x57, 0xFF}},
        {"0x57 0x55 0xFF before the header", {0x57, 0x55, 0xFF}},
        {"0x57 0xFF 0xFF before the header", {0x57, 0xFF, 0xFF}},
        {"0x56 0xFF before the header", {0x56, 0xFF}},
    };
    // The changed sector and its neighbours on both sides.
    for (const auto& [name, lead_in] : cases)
        for (const int sector : {2, 3, 4})
            expect_same(track_with_lead_in(lead_in), 1, sector, name);
}

TEST(DecodeOracle, UnusualTrackAndSectorNumbers)
{
    const Bytes rev = fixture::regular_track(18, ID);
    // Header blocks whose sector or track code is invalid decode to 0xFF,
    // which only a wanted number of 255 matches.
    Bytes spoilt = rev;
    // i + 1 is the first byte after a sync, so i + 4 is the fourth of the block. In a header that
    // byte holds the end of the sector's code and the start of the track's; as zero it spoils
    // both, since no GCR code is 00000 or begins with two zero bits. Data blocks are hit in the
    // same way.
    for (std::size_t i = 0; i + 1 < spoilt.size(); ++i)
        if (spoilt[i] == 0xFF && spoilt[i + 1] != 0xFF)
            spoilt[i + 4] = 0x00;
    // -1 and 256 would become 255 and 0 if cut to a byte, so these pairs show whether both
    // decoders compare the numbers alike. {18, 18} is the ordinary last sector of the track.
    const std::vector<std::pair<int, int>> numbers = {{18, 255}, {255, 0}, {18, -1}, {-1, 0}, {18, 256},
                                                      {40, 0},   {41, 0},  {0, 0},   {18, 18}};
    // The list holds copies of both tracks, so the label is chosen by comparing contents.
    for (const auto& cycle : {rev, spoilt})
        for (const auto& [track, sector] : numbers)
            expect_same(cycle, track, sector, cycle == rev ? "sound" : "spoilt codes");
}

TEST(DecodeOracle, RandomCyclesOverASmallAlphabet)
{
    std::mt19937 rng(1571);
    // 0xFF stands twice, so about one byte in four is 0xFF and runs of them come up often.
    const Bytes alphabet = {0xFF, 0xFF, 0x52, 0x57, 0x55, 0x4B, 0x29, 0x0A};
    for (int round = 0; round < 300; ++round) {
        // At least one byte long; the empty cycle has its own case above.
        Bytes cycle(1 + rng() % TRACK_BLOCK_SIZE);
        for (auto& b : cycle)
            b = alphabet[rng() % alphabet.size()];
        expect_same(cycle, static_cast<int>(rng() % 42), static_cast<int>(rng() % 22), "round " + std::to_string(round));
    }
}

} // namespace
