// Running a whole conversion in-process on a fuzz input: the input becomes
// the dump file, the console streams go to /dev/null, and the image is read
// back for checking and then removed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "dump/dump.hpp"
#include "fuzz_input.hpp"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// One directory per fuzzing process, removed when the process ends normally.
class TempConversion {
public:
    explicit TempConversion(const char* image_name)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "gcrfuzz-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            fail("cannot make a temporary directory");
        dir_ = pattern;
        dump_ = dir_ / "dump.raw";
        image_ = dir_ / image_name;
        console_ = std::fopen("/dev/null", "w");
        if (console_ == nullptr)
            fail("cannot open /dev/null");
    }
    ~TempConversion()
    {
        std::fclose(console_);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    TempConversion(const TempConversion&) = delete;
    TempConversion& operator=(const TempConversion&) = delete;

    // Writes the input as the dump and removes any image of an earlier run.
    void prepare(const std::uint8_t* data, std::size_t size)
    {
        std::error_code ec;
        std::filesystem::remove(image_, ec);
        std::FILE* f = std::fopen(dump_.c_str(), "wb");
        if (f == nullptr || (size != 0 && std::fwrite(data, size, 1, f) != 1) || std::fclose(f) != 0)
            fail("cannot write the dump");
    }

    // The image as the run left it; `exists` tells whether there is one.
    Bytes image(bool& exists) const
    {
        std::ifstream f(image_, std::ios::binary);
        exists = static_cast<bool>(f);
        return Bytes(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
    }

    std::string dump() const { return dump_.string(); }
    std::string image_path() const { return image_.string(); }
    std::FILE* console() const { return console_; }

private:
    std::filesystem::path dir_, dump_, image_;
    std::FILE* console_ = nullptr;
};

// The dump's header check, as both programs make it.
inline bool header_is_sound(const std::uint8_t* data, std::size_t size)
{
    return size >= DUMP_HEADER_SIZE && std::equal(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), data);
}

// A whole conversion: the arguments, then standard output and error.
using Program = void (*)(const std::vector<std::string>&, std::FILE*, std::FILE*);

// Runs `program` on the input as the dump, with the image at `files`, and
// checks what both programs owe every input: no image when the header is
// not sound, an image otherwise. Returns that image, or nothing for an
// unsound header.
inline std::optional<Bytes> run_program(TempConversion& files, Program program, const std::uint8_t* data,
                                        std::size_t size)
{
    files.prepare(data, size);
    program({files.dump(), files.image_path()}, files.console(), files.console());
    bool exists = false;
    Bytes image = files.image(exists);
    if (!header_is_sound(data, size)) {
        check(!exists, "an image made from a dump whose header is not sound");
        return std::nullopt;
    }
    check(exists, "no image from a dump whose header is sound");
    return image;
}

// The blocks that the walk over the dump's full tracks 1 to `tracks` reads,
// worked out from the file's bytes: before each track at most one block of a
// lower half track is passed over; a block that is not there whole is not
// read, and neither is any block after it, since the stream then stands at
// the end of the file.
inline std::vector<std::unique_ptr<TrackBlock>> walk_blocks(const std::uint8_t* data, std::size_t size, int tracks)
{
    std::vector<std::unique_ptr<TrackBlock>> blocks;
    std::size_t cursor = TRACK_TABLE_OFFSET;
    std::size_t position = DUMP_HEADER_SIZE;
    for (int t = 1; t <= tracks; ++t) {
        if (data[cursor] < 2 * t) {
            position += TRACK_BLOCK_SIZE;
            cursor += TRACK_TABLE_PAIR_SIZE;
        }
        cursor += TRACK_TABLE_PAIR_SIZE;
        if (position + TRACK_BLOCK_SIZE <= size) {
            auto block = std::make_unique<TrackBlock>();
            std::copy(data + position, data + position + TRACK_BLOCK_SIZE, block->begin());
            blocks.push_back(std::move(block));
            position += TRACK_BLOCK_SIZE;
        } else {
            blocks.push_back(nullptr);
            position = std::max(position, size);
        }
    }
    return blocks;
}

} // namespace fuzz
