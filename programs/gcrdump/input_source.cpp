// Opening, reading and telling apart the files named on gcrdump's command
// line.
#include "input_source.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cerrno>
#include <cstdio>

#include "cli.hpp"
#include "gcr/g64_format.hpp"
#include "gcr/g64_reader.hpp"
#include "system_error.hpp"

namespace gcrdump {
namespace {

// A file named on the command line, open for reading; standard input for
// "-", which is never closed here.
class NamedFile {
public:
    // A copy would hold the same FILE pointer, and the two destructors would close it twice.
    NamedFile(const NamedFile&) = delete;
    NamedFile& operator=(const NamedFile&) = delete;
    // Members are initialised in the order they are declared, and this relies on it: `file_` needs
    // `from_stdin_`, and `open_error_` must take errno straight after fopen, before another call
    // can change it.
    explicit NamedFile(const std::string& name)
        : from_stdin_(name == STANDARD_STREAM), file_(from_stdin_ ? stdin : std::fopen(name.c_str(), "rb")),
          open_error_(file_ == nullptr ? errno : 0)
    {
    }
    ~NamedFile()
    {
        if (file_ != nullptr && !from_stdin_)
            std::fclose(file_); // only read: how it closes does not matter
    }
    std::FILE* get() const { return file_; }
    int open_error() const { return open_error_; }

private:
    bool from_stdin_;
    std::FILE* file_;
    int open_error_;
};

// The size is compared first because std::equal reads as many bytes as `text` has, which would run
// past the end of a shorter file.
bool begins_with(std::span<const std::uint8_t> bytes, std::string_view text)
{
    return bytes.size() >= text.size() && std::equal(text.begin(), text.end(), bytes.begin());
}

bool opened(const NamedFile& file, std::string& error)
{
    if (file.get() != nullptr)
        return true;
    error = "cannot open: " + system_reason(file.open_error());
    return false;
}

bool read_whole(const support::LoadedDump& file, std::string& error)
{
    if (file.read_error == 0)
        return true;
    error = "cannot read: " + system_reason(file.read_error);
    return false;
}

// An empty string means the image can be used. The length comes first, as the bytes of an overlong
// file are only its beginning; after that the header status picks the message.
std::string g64_refusal(const support::LoadedDump& file)
{
    const std::size_t size = file.bytes.size();
    if (too_long_for_image(file.bytes))
        return "not read as a G64 image: " + too_long_for_image_text();
    const gcr::G64Image image = gcr::read_g64(file.bytes);
    switch (image.header) {
    case gcr::G64HeaderStatus::ok: return "";
    case gcr::G64HeaderStatus::short_header:
        return "G64 image cut short: " + std::to_string(size) + " bytes, shorter than its " +
               std::to_string(gcr::G64_HEADER_SIZE) + "-byte header";
    case gcr::G64HeaderStatus::tables_past_end: break;
    }
    return "G64 image cut short: its tables of " + std::to_string(image.slot_count) + " slots end at byte " +
           std::to_string(image.tables_end) + ", the file at " + std::to_string(size);
}

} // namespace

// Looks only at how the bytes begin and refuses nothing: an empty file or one of an unknown kind
// is `other`, and each caller decides what that means.
FileKind file_kind(std::span<const std::uint8_t> bytes)
{
    if (gcr::has_g64_signature(bytes))
        return FileKind::g64;
    if (begins_with(bytes, rawdump::DUMP_MAGIC))
        return FileKind::dump;
    return FileKind::other;
}

// A file of exactly IMAGE_SIZE_LIMIT bytes still passes. The readers below ask for one byte more
// than the limit, since without that extra byte a longer file would look like one that just fits.
bool too_long_for_image(std::span<const std::uint8_t> bytes)
{
    return bytes.size() > IMAGE_SIZE_LIMIT;
}

std::string too_long_for_image_text()
{
    return "longer than " + std::to_string(IMAGE_SIZE_LIMIT) + " bytes, more than any G64 or D64 holds";
}

// The view borrows `file.bytes`, so it must not outlive this object or a change to them. It stops
// at DUMP_REACHABLE_SIZE; a shorter dump is viewed whole.
rawdump::DumpView LoadedInput::dump() const
{
    assert(kind == InputKind::dump);
    const std::span<const std::uint8_t> all = file.bytes;
    return {all.first(std::min(all.size(), rawdump::DUMP_REACHABLE_SIZE))};
}

// Gives nothing when the file can be used. A dump needs just a complete header here, so one cut
// short later on is accepted.
std::optional<std::string> input_refusal(FileKind kind, const support::LoadedDump& file)
{
    switch (kind) {
    case FileKind::dump:
        if (file.bytes.size() < rawdump::DUMP_HEADER_SIZE)
            return "not a raw track dump: " + std::to_string(file.bytes.size()) + " bytes, shorter than its " +
                   std::to_string(rawdump::DUMP_HEADER_SIZE) + "-byte header";
        return std::nullopt;
    case FileKind::g64:
        if (std::string why = g64_refusal(file); !why.empty())
            return why;
        return std::nullopt;
    case FileKind::other: break;
    }
    return "neither a raw track dump nor a G64 image: it begins with neither " + std::string(rawdump::DUMP_MAGIC) +
           " nor " + std::string(gcr::G64_SIGNATURE);
}

// On refusal `file` has not been moved from and `input` is unchanged.
bool take_input(support::LoadedDump&& file, LoadedInput& input, std::string& error)
{
    const FileKind kind = file_kind(file.bytes);
    if (const auto refusal = input_refusal(kind, file)) {
        error = *refusal;
        return false;
    }
    // FileKind::other was always refused above, so whatever is not a G64 here is a dump.
    input.kind = kind == FileKind::g64 ? InputKind::g64 : InputKind::dump;
    input.file = std::move(file);
    return true;
}

bool load_input(const std::string& name, LoadedInput& input, std::string& error)
{
    const NamedFile named(name);
    if (!opened(named, error))
        return false;
    support::LoadedDump file = support::load_dump(named.get());
    // An image is read whole: on past a dump's reach, and one byte past the
    // limit, to tell a file that is longer.
    if (file.read_error == 0 && file_kind(file.bytes) == FileKind::g64)
        support::read_on(named.get(), file, IMAGE_SIZE_LIMIT + 1);
    // The read error is tested first, so a file that failed part way is reported as unreadable
    // rather than as cut short or of an unknown kind.
    return read_whole(file, error) && take_input(std::move(file), input, error);
}

// Unlike load_input, this reads every kind of file to its end, but keeps only the first
// IMAGE_SIZE_LIMIT + 1 bytes. `digester` may be null. After a failure part way, `size` and the
// digester cover only what was read, so neither should be used.
bool read_whole_file(const std::string& name, support::LoadedDump& kept, std::uintmax_t& size,
                     catalogue::FileDigester* digester, std::string& error)
{
    const NamedFile named(name);
    if (!opened(named, error))
        return false;
    kept = support::load_dump(named.get());
    if (kept.read_error == 0)
        support::read_on(named.get(), kept, IMAGE_SIZE_LIMIT + 1);
    if (!read_whole(kept, error))
        return false;
    // The loop goes on from where the stream stands, so the kept bytes must be counted and
    // digested before it, once and in file order. For a file 1000 bytes over the limit, 1001 fewer
    // bytes than its size are not kept short of the limit: the kept part ends one byte past it,
    // and the loop adds the other 999.
    size = kept.bytes.size();
    if (digester != nullptr)
        digester->update(kept.bytes);
    // The rest of a long file, only counted and digested.
    std::array<std::uint8_t, 64 * 1024> piece{};
    for (;;) {
        const std::size_t got = std::fread(piece.data(), 1, piece.size(), named.get());
        size += got;
        if (digester != nullptr)
            digester->update(std::span(piece).first(got));
        // A short read means either the end or an error, which ferror tells apart below. When the
        // rest is exactly 131072 bytes, two full pieces are followed by a read of 0 that ends the
        // loop.
        if (got < piece.size())
            break;
    }
    if (std::ferror(named.get())) {
        error = "cannot read: " + system_reason(errno);
        return false;
    }
    return true;
}

// The same "-" stands for standard input here and for standard output in shown_image_name, so the
// caller must pick by the file's role.
std::string shown_dump_name(const std::string& name)
{
    return name == STANDARD_STREAM ? "standard input" : name;
}

std::string shown_image_name(const std::string& name)
{
    return name == STANDARD_STREAM ? "standard output" : name;
}

} // namespace gcrdump
