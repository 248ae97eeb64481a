// Writes the benchmark dumps into a directory, for timing the programs as
// whole processes: regular.raw and one file per crafted kind.
#include <cstdio>
#include <string>

#include "bench_blocks.hpp"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fputs("usage: make_bench_dumps directory\n", stderr);
        return 1;
    }
    const std::filesystem::path dir = argv[1];
    std::filesystem::create_directories(dir);
    bench::write_file(dir / "regular.raw", bench::regular_dump());
    for (const auto kind : {bench::Crafted::dense_agreeing, bench::Crafted::dense_last_byte, bench::Crafted::dense_triple,
                            bench::Crafted::dense_cycle, bench::Crafted::all_sync_bytes, bench::Crafted::no_syncs})
        bench::write_file(dir / (std::string(bench::crafted_name(kind)) + ".raw"), bench::crafted_dump(kind));
    return 0;
}
