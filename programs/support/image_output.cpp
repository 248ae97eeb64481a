// Creating, writing and closing a converter's image.
#include "support/image_output.hpp"

#include <sys/stat.h>

namespace support {

// Passes a converter's image on, piece by piece, to a borrowed stream or a growing vector, and
// guards both ends of an image file's life. create_image asks names_the_dump before it opens
// anything. The stream it gives is written and then handed to close_image, which is the last use
// of it.
bool FileSink::write(std::span<const std::uint8_t> bytes)
{
    return std::fwrite(bytes.data(), bytes.size(), 1, file_) == 1;
}

bool MemorySink::write(std::span<const std::uint8_t> piece)
{
    bytes.insert(bytes.end(), piece.begin(), piece.end());
    return true;
}

bool names_the_dump(const std::string& name, const LoadedDump& dump)
{
    struct stat st {};
    if (!dump.identified || ::stat(name.c_str(), &st) != 0)
        return false;
    return st.st_dev == dump.dev && st.st_ino == dump.ino;
}

std::FILE* create_image(const std::string& image_name, const ImageNames& names, const LoadedDump& dump,
                        std::FILE* err)
{
    // "wb" would empty the dump, and the user's only copy of the disk with it.
    if (names_the_dump(image_name, dump)) {
        std::fprintf(err, "Cannot write %s image %s: it is the dump itself.\n", names.image_kind, image_name.c_str());
        return nullptr;
    }
    std::FILE* image = std::fopen(image_name.c_str(), "wb");
    if (image == nullptr)
        std::fprintf(err, "Cannot open %s image %s.\n", names.image_kind, image_name.c_str());
    return image;
}

bool close_image(std::FILE* image, const std::string& image_name, const ImageNames& names, std::FILE* err)
{
    // ferror also catches a piece that failed earlier, even when this flush itself succeeds.
    // fclose runs whatever the flush gave, so the stream is released on both paths.
    const bool flushed = std::fflush(image) == 0 && std::ferror(image) == 0;
    const bool closed = std::fclose(image) == 0;
    if (flushed && closed)
        return true;
    std::fprintf(err, "Cannot write %s image %s.\n", names.image_kind, image_name.c_str());
    return false;
}

} // namespace support
