// Writes the seed corpus of the cycle differential fuzz target: regular
// tracks of each speed zone read from a few starts, blocks packed with
// syncs, and blocks with no revolution. Run from the project root:
//   c++ -std=c++20 -I. fuzz/make_cycle_corpus.cpp gcr/*.cpp -o make_cycle_corpus
//   ./make_cycle_corpus fuzz/corpus/cycle_differential
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "gcr/sector.hpp"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes track(int track, int sectors, std::size_t length)
{
    const DiskId id = {0x30, 0x31};
    Bytes rev;
    for (int s = 0; s < sectors; ++s) {
        SectorBuffer data{};
        data[0] = DATA_BLOCK_MARKER;
        std::uint8_t sum = 0;
        for (std::size_t i = 1; i <= SECTOR_DATA_SIZE; ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + s * 13 + track);
            sum ^= data[i];
        }
        data[SECTOR_DATA_SIZE + 1] = sum;
        std::array<std::uint8_t, SECTOR_IMAGE_SIZE> image{};
        encode_sector(data, image, track, s, id);
        rev.insert(rev.end(), image.begin(), image.end());
        rev.insert(rev.end(), 4, GAP_BYTE);
    }
    rev.resize(length, GAP_BYTE);
    return rev;
}

Bytes block_of(const Bytes& pattern, std::size_t start)
{
    Bytes b(TRACK_BLOCK_SIZE);
    for (std::size_t i = 0; i < b.size(); ++i)
        b[i] = pattern[(start + i) % pattern.size()];
    return b;
}

void write(const std::string& dir, const std::string& name, const Bytes& b)
{
    std::FILE* f = std::fopen((dir + "/" + name).c_str(), "wb");
    if (f == nullptr) {
        std::perror(name.c_str());
        return;
    }
    std::fwrite(b.data(), 1, b.size(), f);
    std::fclose(f);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_cycle_corpus directory\n", stderr);
        return 1;
    }
    const std::string dir = argv[1];
    const struct {
        int track, sectors;
        std::size_t length;
    } zones[] = {{1, 21, 7692}, {18, 19, 7142}, {25, 18, 6666}, {31, 17, 6250}};
    for (const auto& z : zones)
        for (const std::size_t start : {std::size_t{0}, std::size_t{5}, std::size_t{1234}})
            write(dir, "track" + std::to_string(z.track) + "_from" + std::to_string(start),
                  block_of(track(z.track, z.sectors, z.length), start));
    // Dense blocks that hold a revolution: the reference finds it at once,
    // while one whose last window differs would take it seconds per run.
    write(dir, "dense", block_of({0x57, 0xFF}, 0));
    write(dir, "dense_triple", block_of({0x57, 0xFF, 0x52}, 0));
    write(dir, "double_runs", block_of({0x55, 0xFF, 0xFF, 0x52}, 0));
    write(dir, "all_ff", block_of({0xFF}, 0));
    write(dir, "no_syncs", block_of({0x55}, 0));
    write(dir, "short_track", block_of(track(2, 5, 3100), 0));
    return 0;
}
