// Reading a dump for a program: the file read once into memory, as far as
// any rule can reach, and its header checked with the converters' texts.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include <sys/types.h>

#include "dump/dump.hpp"

namespace support {

// Room for bytes that are about to be read over: growing it leaves the new
// bytes as they are instead of zeroing them first.
template <typename T>
struct UninitializedAllocator : std::allocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitializedAllocator<U>;
    };
    template <typename U, typename... Args>
    void construct(U* p, Args&&... args)
    {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
using DumpBytes = std::vector<std::uint8_t, UninitializedAllocator<std::uint8_t>>;

// A dump in memory: its first rawdump::DUMP_REACHABLE_SIZE bytes (less when
// it ends sooner), which file it came from, and its size when it is a
// regular file (a pipe's cannot be known without reading it all).
struct LoadedDump {
    DumpBytes bytes;
    bool identified = false; // dev and ino name the file read
    dev_t dev = 0;
    ino_t ino = 0;
    std::optional<std::uintmax_t> file_size;
    // The errno of a read that failed (the usable data end there), 0 when
    // the reads stopped at the file's end or the reachable size.
    int read_error = 0;

    rawdump::DumpView view() const { return {bytes}; }
};

// Reads `file` from where it stands with plain sequential reads, up to
// DUMP_REACHABLE_SIZE bytes or its end (or a read error, which ends the
// usable data as the end would), and notes which file it is. Never seeks,
// so a pipe gives what a regular file of the same bytes gives.
LoadedDump load_dump(std::FILE* file);

// Reads on from where `file` stands, as load_dump reads, appending to
// `dump.bytes` until they hold `limit` bytes or the file ends (or a read
// fails: its errno in `dump.read_error`). For a file that proves to be
// more than a dump, such as an image that the rules read whole.
void read_on(std::FILE* file, LoadedDump& dump, std::size_t limit);

// How a program names the dump in its messages when it cannot be opened
// ("orka", "VAK").
struct DumpNames {
    const char* dump_kind;
};

// Opens `dump_name` ("rb"), reads it into `dump` and checks its header. On
// a failure prints its one message to `err` and gives false:
//   "Cannot open <kind> image <name>.\n", "Cannot read header from orka
//   image.\n" or "input file <name> isn't an orka data file!\n".
bool open_dump(const std::string& dump_name, const DumpNames& names, LoadedDump& dump, std::FILE* err);

// The same check on a dump already in memory, with the same messages
// (no "cannot open" case).
bool check_dump_header(const LoadedDump& dump, const std::string& dump_name, std::FILE* err);

} // namespace support
