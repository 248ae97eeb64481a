// Writing a file so that nothing is lost: an image reaches its name whole
// or not at all, and never takes the place of a dump.
//
// The bytes go to a temporary file in the folder of the final target (a
// symbolic link's resolved target), which is flushed and synced, then
// renamed to the target in one step, and the folder is synced after. The
// last step either cannot replace an existing file (renameat2 with
// RENAME_NOREPLACE, or link and unlink where a file system lacks it: no
// check-then-rename race) or replaces it, as the caller says. A failure at
// any step, and SIGINT, SIGTERM, SIGHUP or SIGPIPE during it, leaves no
// temporary file, and an older file under the name stays as it was. An
// existing device or FIFO is written directly.
#pragma once

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>

#include "targets.hpp"

namespace gcrdump {

struct SafeWrite {
    // An existing regular file may be replaced (-f).
    bool replace = false;
    // Files the target must never be (the dumps of the call).
    std::span<const FileIdentity> protect;
};

// Writes `bytes` as `target`. Gives nothing on success, else the failure
// as a message: "disk.g64 exists (use -f to replace it)", "cannot write
// disk.g64: No space left on device", "disk.g64 is a dump of this call".
std::optional<std::string> write_safely(const std::string& target, std::span<const std::uint8_t> bytes,
                                        const SafeWrite& how);

// Writes an image to where its name leads: for "-" to `out`, standard
// output, which must be neither a terminal nor a dump of the call; else
// as write_safely writes it. Gives nothing on success, else the failure.
std::optional<std::string> write_image(const std::string& name, std::span<const std::uint8_t> bytes,
                                       const SafeWrite& how, std::FILE* out);

// Installs the handlers that remove the temporary files of the writes in
// progress when one of those signals ends the process, then let the
// signal end it as it would have. Call once, before any write_safely.
void remove_temporaries_on_signals();

} // namespace gcrdump
