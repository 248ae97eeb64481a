// Where images go: named beside their dumps, their symbolic links
// followed to the file that is finally written, and the checks made before
// anything is written (an image that would be a dump of the call, two
// images that would be one file).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <sys/types.h>

namespace gcrdump {

// A file as the system knows it, whatever name leads to it.
struct FileIdentity {
    dev_t dev = 0;
    ino_t ino = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The file `name` leads to (symbolic links followed), when it exists; "-"
// stands for standard input.
std::optional<FileIdentity> identity_of(const std::string& name);
// The file open as descriptor `fd`.
std::optional<FileIdentity> identity_of_descriptor(int fd);

// The image of `dump` beside it: the final component's last extension
// replaced by `extension` (a leading dot does not count), or appended.
std::string image_beside(const std::string& dump, std::string_view extension);

// The name that writing to `name` finally creates or replaces: `name` with
// its symbolic links followed, a dangling one's target included (at most
// 40 links; a longer chain is left where it stops).
std::string resolved_target(const std::string& name);

// The resolved target of `name` as a folder and a file name: the folder
// absolute and, when it exists, with its own links resolved. Two names
// with one key are one file.
std::string target_key(const std::string& name);

} // namespace gcrdump
