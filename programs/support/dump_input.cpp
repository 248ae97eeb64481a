// Reading a dump into memory and checking its header.
#include "support/dump_input.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

namespace support {

LoadedDump load_dump(std::FILE* file)
{
    LoadedDump dump;
    struct stat st {};
    if (::fstat(::fileno(file), &st) == 0) {
        dump.identified = true;
        dump.dev = st.st_dev;
        dump.ino = st.st_ino;
        if (S_ISREG(st.st_mode))
            dump.file_size = static_cast<std::uintmax_t>(st.st_size);
    }
    // The room is reserved once, and pages of it that no byte reaches are
    // never touched.
    dump.bytes.reserve(rawdump::DUMP_REACHABLE_SIZE);
    read_on(file, dump, rawdump::DUMP_REACHABLE_SIZE);
    return dump;
}

void read_on(std::FILE* file, LoadedDump& dump, std::size_t limit)
{
    // Read in pieces so a short file costs only its own size.
    constexpr std::size_t PIECE = 64 * 1024;
    while (dump.bytes.size() < limit) {
        const std::size_t want = std::min(PIECE, limit - dump.bytes.size());
        const std::size_t had = dump.bytes.size();
        dump.bytes.resize(had + want);
        const std::size_t got = std::fread(dump.bytes.data() + had, 1, want, file);
        dump.bytes.resize(had + got);
        if (got < want) {
            if (std::ferror(file))
                dump.read_error = errno;
            break;
        }
    }
}

bool check_dump_header(const LoadedDump& dump, const std::string& dump_name, std::FILE* err)
{
    switch (rawdump::read_dump_header(dump.view())) {
    case rawdump::DumpHeaderStatus::short_header:
        std::fputs("Cannot read header from orka image.\n", err);
        return false;
    case rawdump::DumpHeaderStatus::bad_magic:
        std::fprintf(err, "input file %s isn't an orka data file!\n", dump_name.c_str());
        return false;
    case rawdump::DumpHeaderStatus::ok:
        break;
    }
    return true;
}

bool open_dump(const std::string& dump_name, const DumpNames& names, LoadedDump& dump, std::FILE* err)
{
    std::FILE* file = std::fopen(dump_name.c_str(), "rb");
    if (file == nullptr) {
        std::fprintf(err, "Cannot open %s image %s.\n", names.dump_kind, dump_name.c_str());
        return false;
    }
    dump = load_dump(file);
    // The dump was only read: how it closes does not matter.
    std::fclose(file);
    return check_dump_header(dump, dump_name, err);
}

} // namespace support
