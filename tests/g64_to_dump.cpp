// g64_to_dump: turns a G64 image into a raw track dump, each revolution
// read from a start that the seed decides. Used to make the example dump
// and the dumps of the interoperability tests.
//
//   g64_to_dump image.g64 dump.raw [seed] [--half-tracks]
#include <cstdio>
#include <cstdlib>
#include <string>

#include "fixture.hpp"

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fputs("usage: g64_to_dump image.g64 dump.raw [seed] [--half-tracks]\n", stderr);
        return 2;
    }
    std::uint32_t seed = 1;
    bool half_tracks = false;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--half-tracks")
            half_tracks = true;
        else
            seed = static_cast<std::uint32_t>(std::strtoul(a.c_str(), nullptr, 10));
    }
    const auto g64 = fixture::read_file(argv[1]);
    if (fixture::g64_tracks(g64).empty()) {
        std::fprintf(stderr, "g64_to_dump: %s holds no tracks\n", argv[1]);
        return 1;
    }
    fixture::write_file(argv[2], fixture::dump_from_g64(g64, seed, half_tracks));
    return 0;
}
