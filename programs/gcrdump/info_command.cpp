// gcrdump info: the dump report of each dump, through the report's own
// code, with the blocks gcrdump's images take where they are not the walk's;
// the image report of each G64 image, through the same code where it applies.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "commands.hpp"
#include "dump/slots.hpp"
#include "dumpreport/dumpreport.hpp"
#include "dumpreport/g64_report.hpp"
#include "gcr/g64_reader.hpp"
#include "input_source.hpp"
#include "runner.hpp"
#include "safe_file.hpp"
#include "status.hpp"

namespace gcrdump {
namespace {

constexpr const char* READER = "gcrdump g64 and d64";

// A stream into memory, for the text of a report printed in its turn.
class MemoryStream {
public:
    MemoryStream() : file_(::open_memstream(&data_, &size_)) {}
    ~MemoryStream()
    {
        if (file_ != nullptr)
            std::fclose(file_);
        std::free(data_);
    }
    MemoryStream(const MemoryStream&) = delete;
    MemoryStream& operator=(const MemoryStream&) = delete;
    std::FILE* file() const { return file_; }
    // The stream's bytes; after close() when the stream was handed on.
    std::string text()
    {
        if (file_ != nullptr)
            std::fflush(file_);
        return std::string(data_ != nullptr ? data_ : "", size_);
    }
    // The stream was closed by its user.
    void closed() { file_ = nullptr; }

private:
    char* data_ = nullptr;
    std::size_t size_ = 0;
    std::FILE* file_;
};

dumpreport::ReaderBlocks gcrdump_blocks(rawdump::DumpView dump)
{
    const rawdump::SlotBlocks slots = rawdump::choose_slot_blocks(dump);
    dumpreport::ReaderBlocks blocks;
    blocks.reader = READER;
    for (int t = gcr::FIRST_TRACK; t <= gcr::LAST_TRACK; ++t)
        if (const auto b = slots.block[gcr::g64_slot_of_track(t)])
            blocks.block[static_cast<std::size_t>(t)] = static_cast<int>(*b);
    return blocks;
}

JobOutput report_one(const Options& options, std::size_t i)
{
    const std::string& name = options.dumps[i];
    JobOutput o;
    LoadedInput input;
    std::string error;
    if (!load_input(name, input, error)) {
        o.err = "gcrdump: " + shown_dump_name(name) + ": " + error + "\n";
        o.status = STATUS_FAILED;
        return o;
    }
    MemoryStream text, errors, map;
    const dumpreport::ReportFormat format{options.json, -1};
    std::FILE* map_file = options.svg ? map.file() : nullptr;
    const std::string shown = shown_dump_name(name);
    switch (input.kind) {
    case InputKind::dump: {
        const dumpreport::ReaderBlocks blocks = gcrdump_blocks(input.dump());
        o.status = dumpreport::write_report(input.dump(), input.file.file_size, shown, format, map_file,
                                            options.svg.value_or(""), text.file(), errors.file(), &blocks);
        break;
    }
    case InputKind::g64:
        o.status = dumpreport::write_g64_report(gcr::read_g64(input.bytes()), shown, format, map_file,
                                                options.svg.value_or(""), text.file(), errors.file());
        break;
    }
    if (map_file != nullptr)
        map.closed(); // write_report closes the map
    o.out = text.text();
    o.err = errors.text();
    if (options.svg && o.status != STATUS_FAILED) {
        const std::string svg = map.text();
        std::vector<FileIdentity> protect;
        if (input.file.identified)
            protect.push_back({input.file.dev, input.file.ino});
        // A map is drawn anew on every run, as dumpinfo draws it: it replaces an older one.
        const auto failed = write_safely(*options.svg,
                                         std::span(reinterpret_cast<const std::uint8_t*>(svg.data()), svg.size()),
                                         SafeWrite{true, protect});
        if (failed) {
            o.err += "gcrdump: " + shown_dump_name(name) + ": " + *failed + "\n";
            o.status = STATUS_FAILED;
        }
    }
    return o;
}

} // namespace

int run_info(const Options& options, std::FILE* out, std::FILE* err)
{
    remove_temporaries_on_signals();
    return run_in_order(
        options.dumps.size(), options.jobs, [&](std::size_t i) { return report_one(options, i); }, out, err, true);
}

} // namespace gcrdump
