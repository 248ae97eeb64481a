// maked64: the banner, the naming of the image, and the conversion: the
// disk ID from track 18's block, then every sector of tracks 1 to 35
// decoded from one prepared revolution per track, with its progress.
#include "maked64.hpp"

#include <array>
#include <memory>

#include "gcr/d64_format.hpp"
#include "gcr/geometry.hpp"
#include "gcr/sector.hpp"
#include "gcr/track.hpp"
#include "maked64-internal.hpp"
#include "support/conversion.hpp"
#include "support/naming.hpp"
#include "support/stop_messages.hpp"
#include "support/version.hpp"

namespace maked64 {
namespace {

constexpr const char* TITLE = "\nmaked64 - converts a VAK type disk dump into a standard D64 disk image.\n"
                              "Written by the makeg64 and maked64 developers.\n";
constexpr const char* USAGE = "Usage: maked64 data [d64image]\n\n";
constexpr std::string_view IMAGE_EXTENSION = ".d64";
constexpr support::DumpNames DUMP_NAMES = {"VAK"};
constexpr support::ImageNames IMAGE_NAMES = {"D64"};
constexpr std::size_t D64_SECTORS = gcr::d64_sectors(gcr::STANDARD_TRACKS);

// Reads the disk ID from the block of track 18; false after its message.
bool read_id(rawdump::DumpView dump, gcr::DiskId& id, std::FILE* err)
{
    const rawdump::Track18Id read = rawdump::read_track18_id(dump);
    if (const char* stop = support::track18_stop_message(read.status)) {
        std::fputs(stop, err);
        return false;
    }
    id = read.id;
    return true;
}

// Decodes and writes tracks 1 to 35 and the error bytes; false after its
// message when a block is missing or a write fails.
bool write_sectors(rawdump::DumpView dump, support::ImageSink& image, const gcr::DiskId& id, std::FILE* out,
                   std::FILE* err)
{
    std::array<std::uint8_t, D64_SECTORS> errors{};
    std::size_t record = 0;
    const auto track = std::make_unique<gcr::PreparedTrack>();
    gcr::TrackSectors sectors;
    rawdump::TrackWalk walk;
    for (int t = gcr::FIRST_TRACK; t <= gcr::STANDARD_TRACKS; ++t) {
        const rawdump::TrackRead read = rawdump::read_track_block(dump, walk, t);
        if (!read.bytes) {
            std::fputs(support::READ_TRACK_FAILED, err);
            return false;
        }
        std::fprintf(out, "\nTrack: %2d - Sector: ", t);
        gcr::prepare_track(*read.bytes, *track);
        gcr::decode_track_sectors(*track, t, id, sectors);
        for (int s = 0; s < sectors.count; ++s) {
            const gcr::SectorDecode& decoded = sectors.decode[static_cast<std::size_t>(s)];
            std::fprintf(out, "%d", s);
            // The stretch that made the track unreadable, inside the line.
            if (decoded.no_sync_distance != 0)
                std::fprintf(out, "no sync for %d\n", decoded.no_sync_distance);
            const auto code = static_cast<std::uint8_t>(static_cast<int>(decoded.code));
            errors[record] = code;
            if (code == gcr::D64_NO_ERROR)
                std::fputs(" ", out);
            else
                std::fprintf(out, "%d", code);
            if (!image.write(sectors.data[static_cast<std::size_t>(s)])) {
                std::fputs("Cannot write sector data.\n", err);
                return false;
            }
            ++record;
        }
    }
    if (gcr::d64_needs_error_bytes(errors) && !image.write(errors)) {
        std::fputs("Cannot write error information.\n", err);
        return false;
    }
    return true;
}

} // namespace

std::string derive_image_name(const std::string& name)
{
    return support::replace_last_extension(name, IMAGE_EXTENSION);
}

support::Outcome convert(rawdump::DumpView dump, support::ImageSink& image, std::FILE* out, std::FILE* err)
{
    gcr::DiskId id{};
    if (!read_id(dump, id, err))
        return support::Outcome::failed;
    std::fprintf(out, "ID: %2x %2x\n", id[0], id[1]);
    return write_sectors(dump, image, id, out, err) ? support::Outcome::converted : support::Outcome::failed;
}

support::Outcome run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    support::print_banner(out, TITLE);
    if (args.size() != 1 && args.size() != 2) {
        std::fputs(USAGE, err);
        return support::Outcome::refused;
    }
    const std::string& dump_name = args[0];
    const std::string image_name = args.size() == 2 ? args[1] : derive_image_name(args[0]);

    return support::convert_files(dump_name, image_name, DUMP_NAMES, IMAGE_NAMES, convert, out, err);
}

} // namespace maked64
