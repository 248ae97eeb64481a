// Running one job per dump on several threads while printing each job's
// text in the order of the arguments.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace gcrdump {

// What one job leaves to print, and its exit status.
struct JobOutput {
    std::string out; // for standard output
    std::string err; // for standard error, printed first
    int status = 0;
};
using Job = std::function<JobOutput(std::size_t index)>;

// Runs jobs 0 to count - 1, at most `workers` at once; each job's text is
// printed as soon as it and every job before it are done, so the output
// is the one a run in order gives. While more than one job is being run
// and `progress` holds and `err` is a terminal, a progress line stands on
// `err`, cleared before any text is printed and at the end. A job that
// throws is a failure of that job alone (status 2). Gives the highest
// status of the jobs.
int run_in_order(std::size_t count, unsigned workers, const Job& job, std::FILE* out, std::FILE* err, bool progress);

} // namespace gcrdump
