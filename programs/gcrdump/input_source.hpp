// The inputs of gcrdump's commands, read once into memory from their file
// or from standard input: a raw track dump or a G64 image, told apart by
// their first bytes; and, for verify and hash, any file at all.
//
// A dump is read as far as any of its rules reaches (DUMP_REACHABLE_SIZE
// bytes), an image whole. No G64 a header can lay out comes near
// IMAGE_SIZE_LIMIT (168 slots of records of 65535 bytes are some 11 MB),
// nor does any D64, so a longer file is never taken for an image, and
// reading one costs no more than that limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "catalogue/digest.hpp"
#include "dump/dump.hpp"
#include "support/dump_input.hpp"

namespace gcrdump {

inline constexpr std::size_t IMAGE_SIZE_LIMIT = 16 * 1024 * 1024;

// What a file is by its first bytes: a dump (its magic "ORKA-1541-RAW"), a
// G64 image (its signature "GCR-1541"), or any other file.
enum class FileKind { dump, g64, other };
FileKind file_kind(std::span<const std::uint8_t> bytes);

// What the commands read: a dump or a G64 image.
enum class InputKind { dump, g64 };

struct LoadedInput {
    InputKind kind = InputKind::dump;
    // The bytes read, with the file's identity: a dump's first bytes, a G64's all.
    support::LoadedDump file;

    // The dump's bytes as far as its rules reach. REQUIRES: kind == dump.
    rawdump::DumpView dump() const;
    std::span<const std::uint8_t> bytes() const { return file.bytes; }
};

// Reads the input named `name` ("-": standard input) into `input`: a dump
// whose header is whole, or a G64 image whose header and tables are. Gives
// true, or false with the reason in `error` ("cannot open: No such file or
// directory", "not a raw track dump: ...", "neither a raw track dump nor a
// G64 image: ...").
bool load_input(const std::string& name, LoadedInput& input, std::string& error);

// Takes the bytes of a file already read (at least as far as load_input
// reads it) as an input, with the same checks and reasons as load_input.
bool take_input(support::LoadedDump&& file, LoadedInput& input, std::string& error);

// Reads any file named `name` ("-": standard input) to its end: keeps its
// first bytes, up to one past IMAGE_SIZE_LIMIT, in `kept`, feeds every
// byte to `digester` when there is one, and counts them in `size`. Gives
// true, or false with the reason in `error` when it cannot be opened or read.
bool read_whole_file(const std::string& name, support::LoadedDump& kept, std::uintmax_t& size,
                     catalogue::FileDigester* digester, std::string& error);

// True when `bytes`, read as read_whole_file keeps them, are of a file
// longer than any image; and how reasons say so ("longer than 16777216
// bytes, more than any G64 or D64 holds").
bool too_long_for_image(std::span<const std::uint8_t> bytes);
std::string too_long_for_image_text();

// The reason a file of that kind is not an input the commands read, when
// it is not (the texts of load_input).
std::optional<std::string> input_refusal(FileKind kind, const support::LoadedDump& file);

// How messages name a dump or an image: its name, or "standard input" /
// "standard output" for "-".
std::string shown_dump_name(const std::string& name);
std::string shown_image_name(const std::string& name);

} // namespace gcrdump
