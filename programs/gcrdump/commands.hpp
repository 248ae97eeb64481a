// gcrdump's commands, one module each; every one gives the exit status.
#pragma once

#include <cstdio>

#include "cli.hpp"

namespace gcrdump {

int run_g64(const Options& options, std::FILE* out, std::FILE* err);
int run_d64(const Options& options, std::FILE* out, std::FILE* err);
int run_info(const Options& options, std::FILE* out, std::FILE* err);
int run_merge(const Options& options, std::FILE* out, std::FILE* err);
int run_compare(const Options& options, std::FILE* out, std::FILE* err);
int run_verify(const Options& options, std::FILE* out, std::FILE* err);
int run_hash(const Options& options, std::FILE* out, std::FILE* err);

} // namespace gcrdump
