// The one reading step of every command that works on disks: an input
// named on the command line, a dump or a G64 image (input_source.hpp),
// read, checked and decoded into the disk every command works from.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "disk.hpp"
#include "input_source.hpp"
#include "targets.hpp"

namespace gcrdump {

// An input named on the command line, decoded.
struct SourceDisk {
    std::unique_ptr<DecodedDisk> disk;
    InputKind kind = InputKind::dump;
    // The file it was read from, when the system names one (standard
    // input included), so that no image is ever written over it.
    std::optional<FileIdentity> file;
};

// Reads the input named `name` ("-": standard input) with load_input and
// decodes the parts asked for into `source`. Gives true, or false with the
// reason in `error`, as load_input gives it.
bool read_disk(const std::string& name, const DecodeParts& parts, SourceDisk& source, std::string& error);

// Several inputs read at once, as the commands that work on several reads
// of one disk read them: each with read_disk, all of them whatever fails.
struct SourceDisks {
    std::vector<SourceDisk> disks;  // in the order of the names; no disk where a read failed
    std::string lines;              // for standard error: each failure and warning, "gcrdump: b.raw: ..."
    std::optional<std::string> error; // the first failure, naming its input: "b.raw: cannot open: ..."
};
SourceDisks read_disks(const std::vector<std::string>& names, const DecodeParts& parts);

} // namespace gcrdump
