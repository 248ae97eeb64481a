// A dump that comes through a pipe (a FIFO, a process substitution,
// standard input) converts exactly as the same bytes in a regular file:
// every program's console, messages and files are the same, but for the
// count of blocks past the track table, which only a file's size gives.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fixture.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

// Runs `program` with `args` in `dir`, where disk.raw is a FIFO that a
// writer fills with `dump` (and gives up on when the program stops reading).
fixture::RunResult run_through_fifo(const char* program, const std::vector<std::string>& args, const fs::path& dir,
                                    const Bytes& dump)
{
    const fs::path fifo = dir / "disk.raw";
    EXPECT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    std::thread writer([&] {
        std::FILE* f = std::fopen(fifo.c_str(), "wb");
        if (f == nullptr)
            return;
        std::fwrite(dump.data(), 1, dump.size(), f);
        std::fclose(f);
    });
    const fixture::RunResult r = fixture::run(program, args, dir);
    writer.join();
    return r;
}

// A report without the one fact only a regular file's size can give: the
// blocks past the track table, which a pipe would have to be read to its
// end to count.
std::string without_blocks_past_table(const std::string& report)
{
    if (report.starts_with("{")) {
        auto json = nlohmann::ordered_json::parse(report);
        json["summary"].erase("blocks_past_table");
        return json.dump();
    }
    std::string kept;
    std::istringstream lines(report);
    for (std::string line; std::getline(lines, line);)
        if (!line.starts_with("Blocks past the 120"))
            kept += line + "\n";
    return kept;
}

struct PipeCase {
    const char* what;
    Bytes dump;
};

TEST(Pipe, SameOutputsAsARegularFile)
{
    // The writer meets a reader that has stopped: the test goes on.
    std::signal(SIGPIPE, SIG_IGN);
    const DiskId id = {0x41, 0x42};
    Bytes cut = fixture::disk_dump(id, 35, true);
    cut.resize(cut.size() - 20000);
    Bytes bad_magic = fixture::disk_dump(id);
    bad_magic[3] = 'x';
    const PipeCase dumps[] = {
        {"every half track", fixture::disk_dump(id, 42, true)},
        {"whole tracks", fixture::disk_dump(id, 35)},
        {"ending inside a block", cut},
        {"not a dump", bad_magic},
        {"longer than any rule reaches", fixture::build_dump(std::vector<fixture::DumpBlock>(
                                             130, fixture::track_block(1, fixture::regular_track(1, id))))},
    };
    struct Program {
        const char* path;
        std::vector<std::string> args;
        std::vector<std::string> files;
    };
    const Program programs[] = {
        {MAKEG64_PATH, {"disk.raw", "image"}, {"image.G64"}},
        {MAKED64_PATH, {"disk.raw", "image.d64"}, {"image.d64"}},
        {DUMPINFO_PATH, {"--json", "--svg", "map.svg", "disk.raw"}, {"map.svg"}},
        {DUMPINFO_PATH, {"disk.raw"}, {}},
    };
    for (const auto& d : dumps)
        for (const auto& p : programs) {
            SCOPED_TRACE(std::string(d.what) + ": " + p.path + " " + p.args.front());
            fixture::TempDir regular_dir, fifo_dir;
            fixture::write_file(regular_dir.path / "disk.raw", d.dump);
            const auto regular = fixture::run(p.path, p.args, regular_dir.path);
            const auto piped = run_through_fifo(p.path, p.args, fifo_dir.path, d.dump);
            EXPECT_EQ(piped.status, regular.status);
            if (p.path == std::string(DUMPINFO_PATH) && regular.status != 2)
                EXPECT_EQ(without_blocks_past_table(piped.out), without_blocks_past_table(regular.out));
            else
                EXPECT_EQ(piped.out, regular.out);
            EXPECT_EQ(piped.err, regular.err);
            for (const auto& file : p.files)
                EXPECT_TRUE(fixture::read_file(fifo_dir.path / file) == fixture::read_file(regular_dir.path / file))
                    << file << " differs";
        }
}

} // namespace
