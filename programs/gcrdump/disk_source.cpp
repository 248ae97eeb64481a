// Reading and decoding the inputs named on gcrdump's command line.
#include "disk_source.hpp"

namespace gcrdump {

// `source` is touched only once the input has loaded, so after a failure a new SourceDisk still
// has a null `disk`; callers must check the result before using it.
bool read_disk(const std::string& name, const DecodeParts& parts, SourceDisk& source, std::string& error)
{
    LoadedInput input;
    if (!load_input(name, input, error))
        return false;
    source.disk = std::make_unique<DecodedDisk>();
    decode_disk(input, parts, *source.disk);
    source.kind = input.kind;
    // Drops the identity of an earlier input, which would otherwise stay when this one has none.
    source.file.reset();
    if (input.file.identified)
        source.file = FileIdentity{input.file.dev, input.file.ino};
    return true;
}

SourceDisks read_disks(const std::vector<std::string>& names, const DecodeParts& parts)
{
    SourceDisks read;
    // Sized up front so that each disk keeps its name's index even when others fail.
    read.disks.resize(names.size());
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string shown = shown_dump_name(names[i]);
        std::string error;
        if (!read_disk(names[i], parts, read.disks[i], error)) {
            read.lines += "gcrdump: " + shown + ": " + error + "\n";
            // Only the first failure is kept here; `lines` collects them all.
            if (!read.error)
                read.error = shown + ": " + error;
            continue;
        }
        for (const std::string& w : decode_warnings(*read.disks[i].disk, parts))
            read.lines += "gcrdump: " + shown + ": warning: " + w + "\n";
    }
    return read;
}

} // namespace gcrdump
