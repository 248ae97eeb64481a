// gcrdump's entry: the command line, then the command it names.
#include "gcrdump.hpp"

#include "cli.hpp"
#include "commands.hpp"
#include "status.hpp"

namespace gcrdump {

namespace {

int run_command(const Options& options, std::FILE* out, std::FILE* err)
{
    switch (options.command) {
    case Command::g64: return run_g64(options, out, err);
    case Command::d64: return run_d64(options, out, err);
    case Command::merge: return run_merge(options, out, err);
    case Command::compare: return run_compare(options, out, err);
    case Command::verify: return run_verify(options, out, err);
    case Command::hash: return run_hash(options, out, err);
    case Command::info: break;
    }
    return run_info(options, out, err);
}

// Whether what the command prints is its product (a report, findings, a
// catalogue's lines), or only tells of the images it wrote (a merge's
// report tells of its one image).
bool prints_its_product(Command command)
{
    return command == Command::info || command == Command::compare || command == Command::verify ||
           command == Command::hash;
}

} // namespace

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const Parsed parsed = parse_command_line(args, out, err);
    if (!parsed.options)
        return parsed.status;
    const int status = run_command(*parsed.options, out, err);
    // A standard output that could not take the lines (a full disk, a
    // reader gone) is said; it fails a report, while the images a
    // conversion wrote stand whatever became of its summary lines.
    if (std::fflush(out) != 0 || std::ferror(out) != 0) {
        std::fputs("gcrdump: cannot write to standard output\n", err);
        if (prints_its_product(parsed.options->command))
            return STATUS_FAILED;
    }
    return status;
}

} // namespace gcrdump
