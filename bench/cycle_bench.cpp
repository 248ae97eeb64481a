// Costs of the sync scan, the cycle search and extraction, preparing a
// track, sector decoding and both whole conversions, on regular tracks and on crafted worst cases.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "bench_blocks.hpp"
#include <memory>

#include "gcr/track.hpp"
#include "literal_cycle.hpp"
#include "maked64.hpp"
#include "makeg64.hpp"

namespace {

using bench::Crafted;

// The dump files and the registrations both loop over this list, so a kind added here gets its
// file and its benchmarks together.
constexpr Crafted CRAFTED[] = {Crafted::dense_agreeing, Crafted::dense_last_byte, Crafted::dense_triple,
                               Crafted::dense_cycle,    Crafted::all_sync_bytes,  Crafted::no_syncs};

TrackBlock regular_block(int track)
{
    // The start is a third of the way into the revolution for each track, unlike the blocks inside
    // the regular dump, whose start depends on the track number.
    const bench::Bytes rev = bench::regular_revolution(track);
    // A read that starts in the middle of a sector, as most do.
    return bench::block_from_revolution(rev, rev.size() / 3);
}

// --- seek_sync -----------------------------------------------------------

void seek_sync_walk(benchmark::State& state, const TrackBlock& block)
{
    // seek_sync moves the pointer it is given, so each iteration starts again from the first byte
    // of the block. Without that, later iterations would have nothing left to scan.
    for (auto _ : state) {
        const std::uint8_t* p = block.data();
        int syncs = 0;
        while (seek_sync(p, block.data() + block.size()))
            ++syncs;
        // The count is the loop's only result. Handing it to the library stops the compiler from
        // dropping the work.
        benchmark::DoNotOptimize(syncs);
    }
    // The iteration count is widened before the multiplication so that a long run cannot overflow
    // a narrower type. The library divides the total by the time to report bytes per second.
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * TRACK_BLOCK_SIZE);
}

// --- measure_track_cycle and extract_track_cycle ---------------------------

void measure(benchmark::State& state, const TrackBlock& block)
{
    for (auto _ : state) {
        // measure_track_cycle takes both pointers by reference and reports the cycle through them,
        // so they are set afresh for each iteration.
        const std::uint8_t* s = block.data();
        const std::uint8_t* e = nullptr;
        benchmark::DoNotOptimize(measure_track_cycle(s, e));
        benchmark::DoNotOptimize(e);
    }
}

void measure_literal(benchmark::State& state, const TrackBlock& block)
{
    // The loop has the same form as in measure, so the two timings differ only by the search that
    // is called.
    for (auto _ : state) {
        const std::uint8_t* s = block.data();
        const std::uint8_t* e = nullptr;
        benchmark::DoNotOptimize(literal::measure_track_cycle(s, e));
        benchmark::DoNotOptimize(e);
    }
}

void extract(benchmark::State& state, const TrackBlock& block)
{
    // The destination is made once, outside the timed loop, so clearing it is not part of the
    // cost.
    std::array<std::uint8_t, MAX_CYCLE_LENGTH> dest{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(extract_track_cycle(dest, block));
        // This makes the compiler treat the bytes written to dest as read, so the copying cannot
        // be removed as unused.
        benchmark::ClobberMemory();
    }
}

// --- decode_sector -------------------------------------------------------

// `source` prepared as maked64 prepares a track, outside the timed loop.
std::unique_ptr<PreparedTrack> prepared(const TrackBlock& source)
{
    // The prepared track is held on the heap and handed to the caller, who owns it for the length
    // of the benchmark.
    auto track = std::make_unique<PreparedTrack>();
    prepare_track(source, *track);
    return track;
}

void prepare(benchmark::State& state, const TrackBlock& source)
{
    // One PreparedTrack is filled again and again, so the timing covers the preparation and not
    // the allocation.
    auto track = std::make_unique<PreparedTrack>();
    for (auto _ : state) {
        prepare_track(source, *track);
        benchmark::ClobberMemory();
    }
}

void decode_one(benchmark::State& state, const TrackBlock& source, int track, int sector)
{
    // Preparation is finished before the loop starts, so this times a single sector's decoding.
    // decode_track below counts the preparation too.
    const auto revolution = prepared(source);
    SectorBuffer buffer{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(decode_sector(*revolution, buffer, track, sector, bench::BENCH_ID));
        benchmark::ClobberMemory();
    }
}

// A whole track as maked64 decodes it: prepared once, then every sector.
void decode_track(benchmark::State& state, const TrackBlock& source, int track, int sectors)
{
    auto revolution = std::make_unique<PreparedTrack>();
    SectorBuffer buffer{};
    for (auto _ : state) {
        // Preparing inside the loop charges its cost once per track, spread over the sectors
        // decoded after it.
        prepare_track(source, *revolution);
        for (int s = 0; s < sectors; ++s)
            benchmark::DoNotOptimize(decode_sector(*revolution, buffer, track, s, bench::BENCH_ID));
        benchmark::ClobberMemory();
    }
}

// --- whole conversions ---------------------------------------------------

struct DumpFiles {
    // Owns a directory holding the input dumps and the converted images. The process number in its
    // name keeps two runs at the same time from sharing files.
    std::filesystem::path dir;
    DumpFiles()
    {
        dir = std::filesystem::temp_directory_path() / ("gcr-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        bench::write_file(dir / "regular.raw", bench::regular_dump());
        for (const Crafted kind : CRAFTED)
            bench::write_file(dir / (std::string(bench::crafted_name(kind)) + ".raw"), bench::crafted_dump(kind));
    }
    // Removing the directory also takes away the images that the conversions wrote beside the
    // dumps.
    ~DumpFiles() { std::filesystem::remove_all(dir); }
};

// The files are written on the first call and removed when the program exits normally. A run whose
// filter picks no conversion benchmark therefore never writes them.
const DumpFiles& dump_files()
{
    static const DumpFiles files;
    return files;
}

// Run is a template argument, so each converter gets a benchmark function of its own with the
// signature that registration expects.
template <support::Outcome (*Run)(const std::vector<std::string>&, std::FILE*, std::FILE*)>
void convert(benchmark::State& state, const std::string& dump, const char* image)
{
    // This comes before the timed loop, so the first conversion benchmark does not count the
    // writing of the dumps in its time.
    const auto& files = dump_files();
    const std::vector<std::string> args = {(files.dir / dump).string(), (files.dir / image).string()};
    // The converters get one sink for both of their streams, which keeps their messages out of the
    // benchmark report and terminal speed out of the timing.
    std::FILE* sink = std::fopen("/dev/null", "w");
    for (auto _ : state)
        Run(args, sink, sink);
    std::fclose(sink);
}

// Blocks are built here, once per registration, and the library keeps its own copy of each
// argument. Passing temporaries is therefore fine, and building them is never timed.
void register_all()
{
    for (const int track : bench::ZONE_TRACKS) {
        const std::string name = "track" + std::to_string(track);
        benchmark::RegisterBenchmark(("seek_sync_walk/" + name).c_str(), seek_sync_walk, regular_block(track));
        benchmark::RegisterBenchmark(("measure_track_cycle/" + name).c_str(), measure, regular_block(track));
    }
    for (const Crafted kind : CRAFTED) {
        const std::string name = bench::crafted_name(kind);
        benchmark::RegisterBenchmark(("seek_sync_walk/" + name).c_str(), seek_sync_walk, bench::crafted_block(kind));
        benchmark::RegisterBenchmark(("measure_track_cycle/" + name).c_str(), measure, bench::crafted_block(kind));
    }
    // The plain sync-by-sync search on the same blocks, for comparison.
    benchmark::RegisterBenchmark("literal_measure/track1", measure_literal, regular_block(1));
    // The fixed count of two replaces the library's own choice, which would repeat the run until
    // enough time had passed.
    benchmark::RegisterBenchmark("literal_measure/dense_agreeing", measure_literal,
                                 bench::crafted_block(Crafted::dense_agreeing))
        ->Iterations(2)
        ->Unit(benchmark::kMillisecond);

    for (const int track : bench::ZONE_TRACKS)
        benchmark::RegisterBenchmark(("extract_track_cycle/track" + std::to_string(track)).c_str(), extract,
                                     regular_block(track));
    for (const Crafted kind : CRAFTED)
        benchmark::RegisterBenchmark(("extract_track_cycle/" + std::string(bench::crafted_name(kind))).c_str(), extract,
                                     bench::crafted_block(kind));

    for (const int track : bench::ZONE_TRACKS)
        benchmark::RegisterBenchmark(("prepare_track/track" + std::to_string(track)).c_str(), prepare,
                                     regular_block(track));
    benchmark::RegisterBenchmark("prepare_track/dense_cycle", prepare, bench::crafted_block(Crafted::dense_cycle));
    // The last two arguments are track 1 and sector 10, a sector in the middle of the 21 that the
    // track holds.
    benchmark::RegisterBenchmark("decode_sector/sector/track1", decode_one, regular_block(1), 1, 10);
    benchmark::RegisterBenchmark("decode_sector/sector/dense_cycle", decode_one,
                                 bench::crafted_block(Crafted::dense_cycle), 1, 10);
    benchmark::RegisterBenchmark("decode_sector/sector/no_cycle", decode_one,
                                 bench::crafted_block(Crafted::dense_agreeing), 1, 10);
    benchmark::RegisterBenchmark("decode_sector/track/track1", decode_track, regular_block(1), 1, 21);
    // The sector count must fit the track: 17 for track 31, against 21 for track 1 above.
    benchmark::RegisterBenchmark("decode_sector/track/track31", decode_track, regular_block(31), 31, 17);
    benchmark::RegisterBenchmark("decode_sector/track/dense_cycle", decode_track,
                                 bench::crafted_block(Crafted::dense_cycle), 1, 21);

    benchmark::RegisterBenchmark("makeg64/regular", convert<makeg64::run>, std::string("regular.raw"), "out.g64")
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("maked64/regular", convert<maked64::run>, std::string("regular.raw"), "out.d64")
        ->Unit(benchmark::kMillisecond);
    // The dump name is built from crafted_name just as DumpFiles builds it. If the two differed,
    // the converter would be given a file that does not exist.
    for (const Crafted kind : CRAFTED) {
        const std::string name = bench::crafted_name(kind);
        benchmark::RegisterBenchmark(("makeg64/" + name).c_str(), convert<makeg64::run>, name + ".raw", "out.g64")
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("maked64/" + name).c_str(), convert<maked64::run>, name + ".raw", "out.d64")
            ->Unit(benchmark::kMillisecond);
    }
}

} // namespace

int main(int argc, char** argv)
{
    register_all();
    benchmark::Initialize(&argc, argv);
    // Initialize has already taken out the flags it knows, so whatever is left is a mistake. The
    // program stops here before any benchmark has run.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
