// Loading, checking and decoding a dump named on gcrdump's command line.
#include "dump_source.hpp"

#include <cerrno>
#include <cstdio>

#include "cli.hpp"
#include "dump/dump.hpp"
#include "system_error.hpp"

namespace gcrdump {

// Opens, loads, then checks the header. `dump` may already hold the loaded bytes when this gives
// false, so only the result tells whether they are a dump.
bool load_checked_dump(const std::string& name, support::LoadedDump& dump, std::string& error)
{
    const bool from_stdin = name == STANDARD_STREAM;
    std::FILE* file = from_stdin ? stdin : std::fopen(name.c_str(), "rb");
    if (file == nullptr) {
        // errno is read right after fopen, before another call can change it.
        error = "cannot open: " + system_reason(errno);
        return false;
    }
    dump = support::load_dump(file);
    // Standard input was not opened here, so it is left open.
    if (!from_stdin)
        std::fclose(file); // only read: how it closes does not matter
    // Checked before the header: a read that broke off early would otherwise be reported as a
    // short header, hiding the real cause.
    if (dump.read_error != 0) {
        error = "cannot read: " + system_reason(dump.read_error);
        return false;
    }
    // The size check matters for the message: an empty file is told as 0 bytes, shorter than the
    // header, not as one with the wrong beginning.
    switch (rawdump::read_dump_header(dump.view())) {
    case rawdump::DumpHeaderStatus::short_header:
        error = "not a raw track dump: " + std::to_string(dump.bytes.size()) + " bytes, shorter than its " +
                std::to_string(rawdump::DUMP_HEADER_SIZE) + "-byte header";
        return false;
    case rawdump::DumpHeaderStatus::bad_magic:
        error = "not a raw track dump: it does not begin with " + std::string(rawdump::DUMP_MAGIC);
        return false;
    case rawdump::DumpHeaderStatus::ok:
        break;
    }
    return true;
}

bool read_disk(const std::string& name, const DecodeParts& parts, SourceDisk& source, std::string& error)
{
    support::LoadedDump dump;
    // The reason is already in `error`, and `source` is still as the caller gave it.
    if (!load_checked_dump(name, dump, error))
        return false;
    source.disk = std::make_unique<DecodedDisk>();
    decode_disk(dump.view(), parts, *source.disk);
    // Cleared first, so a reused `source` does not keep an earlier file's identity.
    source.file.reset();
    if (dump.identified)
        source.file = FileIdentity{dump.dev, dump.ino};
    return true;
}

SourceDisks read_disks(const std::vector<std::string>& names, const DecodeParts& parts)
{
    SourceDisks read;
    read.disks.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string shown = shown_dump_name(names[i]);
        std::string error;
        if (!read_disk(names[i], parts, read.disks[i], error)) {
            read.lines += "gcrdump: " + shown + ": " + error + "\n";
            if (!read.error)
                read.error = shown + ": " + error;
            // A failed read keeps its place with a null disk, which the warnings below would
            // dereference.
            continue;
        }
        for (const std::string& w : decode_warnings(*read.disks[i].disk, parts))
            read.lines += "gcrdump: " + shown + ": warning: " + w + "\n";
    }
    return read;
}

// The same "-" means input for a dump and output for an image, so the caller picks the function by
// the name's role.
std::string shown_dump_name(const std::string& name)
{
    return name == STANDARD_STREAM ? "standard input" : name;
}

std::string shown_image_name(const std::string& name)
{
    return name == STANDARD_STREAM ? "standard output" : name;
}

} // namespace gcrdump
