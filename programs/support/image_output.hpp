// Writing a converter's image: never over the dump, and a failure to reach
// the disk always reported.
#pragma once

#include <cstdint>
#include <cstdio>
#include <span>
#include <string>
#include <vector>

#include "support/dump_input.hpp"

namespace support {

// Where a conversion writes its image, one piece after another: a file, or
// memory for in-process callers.
class ImageSink {
public:
    virtual ~ImageSink() = default;
    // Gives false when the piece was not written whole.
    virtual bool write(std::span<const std::uint8_t> bytes) = 0;
};

class FileSink final : public ImageSink {
public:
    explicit FileSink(std::FILE* file) : file_(file) {}
    bool write(std::span<const std::uint8_t> bytes) override;

private:
    std::FILE* file_;
};

class MemorySink final : public ImageSink {
public:
    bool write(std::span<const std::uint8_t> bytes) override;
    std::vector<std::uint8_t> bytes;
};

// True when `name` names an existing file that is the file `dump` was read
// from: the same device and inode, so hard links and symbolic links to the
// dump count. A name that does not exist yet is no match.
bool names_the_dump(const std::string& name, const LoadedDump& dump);

// How a program names its image in messages ("G64", "D64", "SVG").
struct ImageNames {
    const char* image_kind;
};

// Refuses an image name that is the dump itself ("Cannot write <kind> image
// <name>: it is the dump itself.\n"), then creates the image ("wb"; "Cannot
// open <kind> image <name>.\n"). Gives the open file, or null after the
// message.
std::FILE* create_image(const std::string& image_name, const ImageNames& names, const LoadedDump& dump,
                        std::FILE* err);

// Flushes and closes the image and gives true when it reached the disk
// whole; otherwise prints "Cannot write <kind> image <name>.\n" and gives
// false, for a full disk can show only at the last write.
bool close_image(std::FILE* image, const std::string& image_name, const ImageNames& names, std::FILE* err);

} // namespace support
