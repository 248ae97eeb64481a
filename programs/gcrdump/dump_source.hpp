// A dump for gcrdump: read once into memory from its file or from standard
// input, its header checked, and decoded into the disk every command works
// from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk.hpp"
#include "support/dump_input.hpp"
#include "targets.hpp"

namespace gcrdump {

// Reads the dump named `name` ("-": standard input) into `dump` and checks
// its header. Gives true, or false with the reason in `error` ("cannot
// open: No such file or directory", "not a raw track dump: ...").
bool load_checked_dump(const std::string& name, support::LoadedDump& dump, std::string& error);

// A dump named on the command line, decoded.
struct SourceDisk {
    std::unique_ptr<DecodedDisk> disk;
    // The file it was read from, when the system names one (standard
    // input included), so that no image is ever written over it.
    std::optional<FileIdentity> file;
};

// Reads the dump named `name` ("-": standard input), checks it and decodes
// the parts asked for into `source`. Gives true, or false with the reason
// in `error`, as load_checked_dump gives it.
bool read_disk(const std::string& name, const DecodeParts& parts, SourceDisk& source, std::string& error);

// Several dumps read at once, as the commands that work on several reads
// of one disk read them: each with read_disk, all of them whatever fails.
struct SourceDisks {
    std::vector<SourceDisk> disks;  // in the order of the names; no disk where a read failed
    std::string lines;              // for standard error: each failure and warning, "gcrdump: b.raw: ..."
    std::optional<std::string> error; // the first failure, naming its dump: "b.raw: cannot open: ..."
};
SourceDisks read_disks(const std::vector<std::string>& names, const DecodeParts& parts);

// How messages name a dump or an image: its name, or "standard input" /
// "standard output" for "-".
std::string shown_dump_name(const std::string& name);
std::string shown_image_name(const std::string& name);

} // namespace gcrdump
