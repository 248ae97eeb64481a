// The ordered parallel runner: a shared counter hands out jobs, finished
// results wait in their argument's place until the printer reaches it.
#include "runner.hpp"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "status.hpp"

namespace gcrdump {
namespace {

constexpr const char* CLEAR_LINE = "\r\033[K";

// An exception leaving a std::thread's function would end the whole program, so it is turned into
// the failed output of its own job.
JobOutput guarded(const Job& job, std::size_t index)
{
    try {
        return job(index);
    } catch (const std::exception& e) {
        return {"", std::string("gcrdump: ") + e.what() + "\n", STATUS_FAILED};
    } catch (...) {
        return {"", "gcrdump: a conversion failed\n", STATUS_FAILED};
    }
}

} // namespace

// The workers only fill `results`; the calling thread does the printing, going through the jobs by
// index. If job 1 finishes before job 0, its text waits in results[1].
int run_in_order(std::size_t count, unsigned workers, const Job& job, std::FILE* out, std::FILE* err, bool progress)
{
    std::vector<std::optional<JobOutput>> results(count);
    std::mutex lock;
    std::condition_variable finished;
    std::size_t done = 0;
    std::atomic<std::size_t> next{0};

    auto work = [&] {
        // Each fetch gives a different index, so no job runs twice. With 3 jobs and 2 workers,
        // indexes 0 to 2 are run and the workers stop on fetching 3 and 4.
        for (std::size_t i = next++; i < count; i = next++) {
            JobOutput r = guarded(job, i);
            const std::lock_guard<std::mutex> hold(lock);
            results[i] = std::move(r);
            ++done;
            finished.notify_all();
        }
    };
    // A `workers` of 0 counts as 1. A `count` of 0 starts no thread and gives STATUS_CLEAN.
    const auto threads = static_cast<std::size_t>(std::max(1u, workers));
    std::vector<std::thread> pool;
    for (std::size_t t = 0; t < std::min(threads, count); ++t)
        pool.emplace_back(work);

    const bool show = progress && count > 1 && ::isatty(::fileno(err)) == 1;
    bool shown = false;
    int status = STATUS_CLEAN;
    {
        std::unique_lock<std::mutex> hold(lock);
        for (std::size_t i = 0; i < count; ++i) {
            while (!results[i]) {
                if (show) {
                    std::fprintf(err, "%sgcrdump: %zu of %zu dumps done", CLEAR_LINE, done, count);
                    std::fflush(err);
                    shown = true;
                }
                // Waiting releases the lock so that workers can store results. A job of any index
                // wakes it, hence the loop's fresh check.
                finished.wait(hold);
            }
            const JobOutput r = std::move(*results[i]);
            results[i].reset();
            if (shown && (!r.err.empty() || !r.out.empty())) {
                std::fputs(CLEAR_LINE, err);
                shown = false;
            }
            std::fputs(r.err.c_str(), err);
            std::fflush(err);
            std::fputs(r.out.c_str(), out);
            std::fflush(out);
            status = worst(status, r.status);
        }
    }
    if (shown)
        std::fputs(CLEAR_LINE, err);
    // Workers use this function's locals by reference until their loop ends, and destroying an
    // unjoined thread would end the program.
    for (auto& t : pool)
        t.join();
    return status;
}

} // namespace gcrdump
