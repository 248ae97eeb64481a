// Helpers shared by the fuzz targets: taking fields from the front of an
// input, and laying inputs out as track blocks in buffers of their exact
// size, so that the address sanitizer sees any read past either end.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "dump/dump.hpp"
#include "gcr/sync-internal.hpp"
#include "gcr/sync.hpp"

// The targets speak of the library's names unqualified, as its own modules do.
using namespace gcr;
using namespace rawdump;

namespace fuzz {

// Reads fields from the front of the input; an exhausted input gives zeros,
// so every input, however short, is a valid case.
struct InputReader {
    const std::uint8_t* data;
    std::size_t size;

    std::uint8_t byte()
    {
        if (size == 0)
            return 0;
        --size;
        return *data++;
    }
    std::uint16_t word()
    {
        const std::uint16_t low = byte();
        return static_cast<std::uint16_t>(low | (byte() << 8));
    }
};

// A track block on the heap with nothing around it. The input is repeated
// through the block, so that a short input that holds one revolution makes a
// block in which the revolution repeats, as on a real disk; an empty input
// gives a block of zeros.
inline std::unique_ptr<TrackBlock> tiled_block(const std::uint8_t* data, std::size_t size)
{
    auto block = std::make_unique<TrackBlock>();
    block->fill(0);
    if (size != 0)
        for (std::size_t i = 0; i < block->size(); ++i)
            (*block)[i] = data[i % size];
    return block;
}

// A failed invariant: say which and abort, which libFuzzer reports as a
// crash and saves the input.
[[noreturn]] inline void fail(const char* what)
{
    std::fprintf(stderr, "invariant broken: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what)
{
    if (!holds)
        fail(what);
}

} // namespace fuzz
