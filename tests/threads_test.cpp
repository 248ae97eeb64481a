// The programs' runs share nothing: conversions of several dumps by all
// three programs on several threads at once give, byte for byte, what each
// gives when it runs alone.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "dumpinfo.hpp"
#include "fixture.hpp"
#include "maked64.hpp"
#include "makeg64.hpp"

namespace {

using fixture::Bytes;
namespace fs = std::filesystem;

// What one run put out: its console, its messages and the file it wrote.
struct Result {
    std::string out;
    std::string err;
    std::string file;
    bool operator==(const Result&) const = default;
};

// A run of one program on a dump, with the name of the file it writes.
struct Job {
    std::function<void(const std::vector<std::string>&, std::FILE*, std::FILE*)> run;
    std::vector<std::string> args;
    std::string written;
};

std::string text_of(char* text, std::size_t size)
{
    std::string s(text, size);
    std::free(text);
    return s;
}

Result perform(const Job& job, const fs::path& dir)
{
    char* out_text = nullptr;
    char* err_text = nullptr;
    std::size_t out_size = 0, err_size = 0;
    std::FILE* out = open_memstream(&out_text, &out_size);
    std::FILE* err = open_memstream(&err_text, &err_size);
    std::vector<std::string> args;
    for (const std::string& a : job.args)
        args.push_back(a.starts_with("--") ? a : (dir / a).string());
    job.run(args, out, err);
    std::fclose(out);
    std::fclose(err);
    const Bytes file = fixture::read_file(dir / job.written);
    Result r{text_of(out_text, out_size), text_of(err_text, err_size), std::string(file.begin(), file.end())};
    // The paths differ from thread to thread (the map names the dump); what
    // the programs make of them does not.
    for (std::string* s : {&r.out, &r.err, &r.file})
        for (std::size_t at = s->find(dir.string()); at != std::string::npos; at = s->find(dir.string()))
            s->replace(at, dir.string().size(), "DIR");
    return r;
}

TEST(Threads, ConversionsShareNothing)
{
    const DiskId id = {0x41, 0x42};
    std::vector<fixture::DumpBlock> damaged = fixture::disk_blocks(id, 35, true);
    damaged[10].bytes = fixture::noise_block(5);
    const std::vector<Bytes> dumps = {fixture::disk_dump(id), fixture::disk_dump(id, 42, true),
                                      fixture::build_dump(damaged)};
    const std::vector<Job> jobs = {
        {makeg64::run, {"disk.raw", "image"}, "image.G64"},
        {maked64::run, {"disk.raw", "image.d64"}, "image.d64"},
        {dumpinfo::run, {"--json", "--svg", "map.svg", "disk.raw"}, "map.svg"},
        {dumpinfo::run, {"disk.raw"}, "disk.raw"},
    };

    // Every job on every dump, alone, then all of them at once, several times over.
    constexpr int ROUNDS = 3;
    struct Task {
        const Job* job;
        std::size_t dump;
        std::unique_ptr<fixture::TempDir> dir;
        Result result;
    };
    std::vector<Result> alone;
    std::vector<Task> tasks;
    for (const Job& job : jobs)
        for (std::size_t d = 0; d < dumps.size(); ++d) {
            const fixture::TempDir dir;
            fixture::write_file(dir.path / "disk.raw", dumps[d]);
            alone.push_back(perform(job, dir.path));
            for (int round = 0; round < ROUNDS; ++round) {
                auto task_dir = std::make_unique<fixture::TempDir>();
                fixture::write_file(task_dir->path / "disk.raw", dumps[d]);
                tasks.push_back({&job, alone.size() - 1, std::move(task_dir), {}});
            }
        }
    std::vector<std::thread> threads;
    for (Task& task : tasks)
        threads.emplace_back([&task] { task.result = perform(*task.job, task.dir->path); });
    for (std::thread& t : threads)
        t.join();
    for (const Task& task : tasks) {
        EXPECT_FALSE(alone[task.dump].out.empty());
        EXPECT_TRUE(task.result == alone[task.dump]) << "run " << task.dump << " differs when run beside the others";
    }
}

} // namespace
