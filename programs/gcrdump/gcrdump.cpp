// gcrdump's entry: the command line, then the command it names.
#include "gcrdump.hpp"

#include "cli.hpp"
#include "commands.hpp"

namespace gcrdump {

int run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    const Parsed parsed = parse_command_line(args, out, err);
    if (!parsed.options)
        return parsed.status;
    const Options& options = *parsed.options;
    switch (options.command) {
    case Command::g64: return run_g64(options, out, err);
    case Command::d64: return run_d64(options, out, err);
    case Command::merge: return run_merge(options, out, err);
    case Command::compare: return run_compare(options, out, err);
    case Command::info: break;
    }
    return run_info(options, out, err);
}

} // namespace gcrdump
