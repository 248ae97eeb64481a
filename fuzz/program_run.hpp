// Running a whole conversion in-process on a fuzz input, in memory: the
// input is the dump's bytes, the image goes into a buffer and the console
// to /dev/null, so a run costs what the conversion costs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "dump/dump.hpp"
#include "fuzz_input.hpp"
#include "support/image_output.hpp"
#include "support/outcome.hpp"

namespace fuzz {

using Bytes = std::vector<std::uint8_t>;

// The console of every run, opened once per fuzzing process.
inline std::FILE* console()
{
    static std::FILE* const null = std::fopen("/dev/null", "w");
    if (null == nullptr)
        fail("cannot open /dev/null");
    return null;
}

// The input as a dump: its bytes up to the most any rule reaches.
inline DumpView view_of(const std::uint8_t* data, std::size_t size)
{
    return {{data, std::min(size, DUMP_REACHABLE_SIZE)}};
}

// The dump's header check, as both programs make it.
inline bool header_is_sound(const std::uint8_t* data, std::size_t size)
{
    return size >= DUMP_HEADER_SIZE && std::equal(DUMP_MAGIC.begin(), DUMP_MAGIC.end(), data);
}

// A whole conversion once the image exists.
using Convert = support::Outcome (*)(DumpView, support::ImageSink&, std::FILE*, std::FILE*);

// Runs `convert` on the input as the dump, when its header is sound, and
// checks what every conversion owes: an outcome of converted or failed.
// Returns the image, or nothing for an unsound header (which the programs
// refuse before creating an image).
inline std::optional<Bytes> run_program(Convert convert, const std::uint8_t* data, std::size_t size)
{
    const DumpView view = view_of(data, size);
    check((read_dump_header(view) == DumpHeaderStatus::ok) == header_is_sound(data, size),
          "header check differs from the magic and the size");
    if (!header_is_sound(data, size))
        return std::nullopt;
    support::MemorySink image;
    const support::Outcome outcome = convert(view, image, console(), console());
    check(outcome != support::Outcome::refused, "a conversion refused after the image was made");
    return std::move(image.bytes);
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
