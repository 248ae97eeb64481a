// track_length DUMP TRACK: the length of one revolution of TRACK in the raw
// track dump DUMP, found as makeg64 finds it, through the installed library
// alone: the program reads the file itself, the dump reader walks to the
// track's block, and the cycle search cuts the revolution out of it.
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "dump/dump.hpp"
#include "gcr/sync.hpp"

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fputs("Usage: track_length DUMP TRACK\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    // The library looks at no more of a dump than its track table reaches.
    std::vector<std::uint8_t> bytes(rawdump::DUMP_REACHABLE_SIZE);
    bytes.resize(std::fread(bytes.data(), 1, bytes.size(), file));
    const bool unread = std::ferror(file) != 0;
    std::fclose(file);
    const rawdump::DumpView dump{bytes};
    if (unread || rawdump::read_dump_header(dump) != rawdump::DumpHeaderStatus::ok) {
        std::fprintf(stderr, "%s is no raw track dump\n", argv[1]);
        return 1;
    }

    const int track = std::atoi(argv[2]);
    rawdump::TrackWalk walk;
    rawdump::TrackRead read;
    for (int t = 1; t <= track; ++t)
        read = rawdump::read_track_block(dump, walk, t);
    if (!read.bytes) {
        std::fprintf(stderr, "track %d is not in the dump\n", track);
        return 1;
    }
    std::array<std::uint8_t, gcr::MAX_CYCLE_LENGTH> revolution{};
    std::printf("%u\n", gcr::extract_track_cycle(revolution, *read.bytes));
    return 0;
}
