// makeg64: the banner, the naming of the image, and the conversion: the
// G64 header and tables, then for each track 1 to 42 the revolution that
// the library cuts out of the track's block, cropped to the record, or a
// filler where there is none.
#include "makeg64.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <memory>
#include <new>

#include "gcr/g64_format.hpp"
#include "gcr/g64_layout.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sync.hpp"
#include "makeg64-internal.hpp"
#include "support/conversion.hpp"
#include "support/version.hpp"

namespace makeg64 {
namespace {

constexpr const char* TITLE = "\nmakeg64 - converts a VAK type disk dump into a standard G64 disk image.\n"
                              "Written by the makeg64 and maked64 developers.\n";
// Each refusal of the arguments says what is wrong, then gives the usage.
constexpr const char* WRONG_COUNT = "Wrong number of arguments.\n";
constexpr const char* EMPTY_NAME = "Empty image name.\n";
constexpr const char* USAGE = "Usage: makeg64 data [g64image]\n\n";
constexpr std::string_view IMAGE_EXTENSION = ".G64";
constexpr support::DumpNames DUMP_NAMES = {"orka"};
constexpr support::ImageNames IMAGE_NAMES = {"G64"};

// Writes the 42 track records; false (after its message) when one fails.
bool write_tracks(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err)
{
    // Room for the longest revolution extract_track_cycle can deliver; only
    // the first G64_MAX_TRACK_SIZE bytes of it reach the record.
    std::array<std::uint8_t, gcr::MAX_CYCLE_LENGTH> revolution{};
    std::array<std::uint8_t, gcr::G64_TRACK_RECORD_SIZE> record{};
    rawdump::TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        const rawdump::TrackRead read = rawdump::read_track_block(dump, walk, t);
        const gcr::G64Track track = gcr::g64_full_track(read.bytes, t, gcr::G64_MAX_TRACK_SIZE, revolution);
        std::fprintf(out, "\nTrack: %2d ", t);
        if (read.bytes)
            std::fprintf(out, "- track length:  %d", static_cast<int>(track.revolution));
        if (track.cut)
            std::fprintf(out, "  Warning: track too long, cropping to %d!", static_cast<int>(gcr::G64_MAX_TRACK_SIZE));
        gcr::lay_g64_record(std::span(revolution).first(track.length), record);
        if (!image.write(record)) {
            std::fputs("Cannot write track data.\n", err);
            return false;
        }
    }
    return true;
}

support::Outcome refuse_arguments(const char* what, std::FILE* err)
{
    std::fputs(what, err);
    std::fputs(USAGE, err);
    return support::Outcome::refused;
}

} // namespace

std::string replace_extension(const std::string& name, std::string_view extension)
{
    const std::size_t slash = name.rfind('/');
    const std::size_t component = slash == std::string::npos ? 0 : slash + 1;
    // A leading '.' names a hidden file; it is no extension.
    const std::size_t dot = name.find('.', component + 1);
    std::string result = name.substr(0, dot);
    result += extension;
    return result;
}

std::string derive_image_name(const std::string& dump_name, const std::optional<std::string>& given)
{
    assert(!given || !given->empty());
    if (!given)
        return replace_extension(dump_name, IMAGE_EXTENSION);
    if (given->back() != '/')
        return replace_extension(*given, IMAGE_EXTENSION);
    const std::size_t slash = dump_name.rfind('/');
    const std::string dump_file = slash == std::string::npos ? dump_name : dump_name.substr(slash + 1);
    return *given + replace_extension(dump_file, IMAGE_EXTENSION);
}

int write_le32_array(support::ImageSink& image, std::span<const std::uint32_t> values)
{
    // A buffer that cannot be had is a table that cannot be written.
    const std::size_t size = values.size() * gcr::G64_ENTRY_SIZE;
    const std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[size]);
    if (!buffer)
        return -1;
    gcr::store_le32(values, std::span<std::uint8_t>(buffer.get(), size));
    return image.write(std::span<const std::uint8_t>(buffer.get(), size)) ? 0 : -1;
}

support::Outcome convert(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err)
{
    const gcr::G64Header g64_header = gcr::g64_header(gcr::G64_TRACK_SLOTS, gcr::G64_MAX_TRACK_SIZE);
    if (!image.write(g64_header)) {
        std::fputs("Cannot write G64 header.\n", err);
        return support::Outcome::failed;
    }

    // Slot 2(t-1) is full track t; the odd slots, the half tracks between,
    // stay empty. Offsets do not depend on the tracks' lengths.
    std::array<bool, gcr::G64_TRACK_SLOTS> has_record{};
    gcr::G64Table speeds{};
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t) {
        const std::size_t slot = gcr::g64_slot_of_track(t);
        has_record[slot] = true;
        // The density byte of track-table pair t - 1, by position, whatever
        // block the walk then takes for the track.
        speeds[slot] = static_cast<std::uint32_t>(rawdump::track_pair(dump, static_cast<std::size_t>(t - 1)).zone());
    }
    const gcr::G64Table offsets = gcr::g64_offsets(has_record, gcr::G64_MAX_TRACK_SIZE);
    if (write_le32_array(image, offsets) < 0) {
        std::fputs("Cannot write track header.\n", err);
        return support::Outcome::failed;
    }
    if (write_le32_array(image, speeds) < 0) {
        std::fputs("Cannot write speed header.\n", err);
        return support::Outcome::failed;
    }
    return write_tracks(dump, image, out, err) ? support::Outcome::converted : support::Outcome::failed;
}

support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    support::print_banner(out, TITLE);
    if (args.size() != 1 && args.size() != 2)
        return refuse_arguments(WRONG_COUNT, err);
    // An empty name would become the hidden file ".G64" of the current folder.
    if (args.size() == 2 && args[1].empty())
        return refuse_arguments(EMPTY_NAME, err);
    const std::string& dump_name = args[0];
    const std::string image_name =
        derive_image_name(dump_name, args.size() == 2 ? std::optional<std::string>(args[1]) : std::nullopt);

    return support::convert_files(dump_name, image_name, DUMP_NAMES, IMAGE_NAMES, convert, out, err);
}

} // namespace makeg64
