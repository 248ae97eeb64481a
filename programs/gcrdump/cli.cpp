// Parsing gcrdump's command line: CLI11 for the syntax, then the rules that
// tie options to the number of dumps.
#include "cli.hpp"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include <CLI/CLI.hpp>

#include "status.hpp"
#include "support/version.hpp"

namespace gcrdump {
namespace {

// Builds a CLI11 parser for the commands, whose options all write into one Options object, runs it
// over the arguments and turns the outcome into a Parsed. Help, version and syntax errors end
// there with a status and no options; otherwise the parsed command is noted and check_counts
// applies the rules on numbers of dumps and on standard input. The usage lines come from SYNOPSES
// through SynopsisFormatter, so a new option has to be entered there as well as in the parser.
constexpr const char* PROGRAM = "gcrdump";

// The forms of the command line, as the man page's SYNOPSIS gives them:
// the usage text names them instead of CLI11's generic "[OPTIONS]".
const std::map<std::string, std::string> SYNOPSES = {
    {"g64", "gcrdump g64 [-o image] [-f] [-j n] [--max-track-size n] [--json] [-q] dump ..."},
    {"d64", "gcrdump d64 [-o image] [-f] [-j n] [--tracks 35|40|auto] [--json] [-q] dump ..."},
    {"info", "gcrdump info [--json] [--svg file] dump ..."},
    {"merge", "gcrdump merge [-o image] [-f] [--format d64|g64] [--tracks 35|40|auto] [--force-mix] [--json] "
              "dump dump ..."},
    {"compare", "gcrdump compare [--json] dump dump"},
    {"verify", "gcrdump verify [--json] file ..."},
    {"hash", "gcrdump hash [--json] file ..."},
};
// The order in which the program's own usage names the forms.
constexpr std::array<const char*, 7> COMMANDS = {"g64", "d64", "info", "merge", "compare", "verify", "hash"};
constexpr const char* HELP_SYNOPSIS = "gcrdump --help | --version";

// CLI11 calls make_usage while it builds a help text, for the program and for a command alike; the
// other parts of the help keep the library's layout.
class SynopsisFormatter : public CLI::Formatter {
public:
    std::string make_usage(const CLI::App* app, std::string) const override
    {
        // A command's name is a key, so "gcrdump g64 --help" shows one form. The program's own
        // name is no key and falls through to the full list.
        const auto form = SYNOPSES.find(app->get_name());
        if (form != SYNOPSES.end())
            return "Usage: " + form->second + "\n";
        // The program itself: every form, one a line.
        std::string usage;
        // Walking the map itself would give alphabetical order, compare first. at() throws for an
        // unknown key, so each name in COMMANDS must also be in SYNOPSES. The seven spaces are as
        // wide as "Usage: " and align the forms.
        for (const char* command : COMMANDS)
            usage += (usage.empty() ? "Usage: " : "       ") + SYNOPSES.at(command) + "\n";
        return usage + "       " + HELP_SYNOPSIS + "\n";
    }
};

unsigned default_jobs()
{
    // The library may answer 0 when it cannot tell the number; the clamp makes that 1, and 1000
    // becomes 256, so the default keeps to the range that -j accepts.
    const unsigned n = std::thread::hardware_concurrency();
    return std::clamp(n, 1u, MAX_JOBS);
}

// The options of every command that writes an image.
void add_output_options(CLI::App& command, Options& o, const char* output_help)
{
    command.add_option("-o,--output", o.output, output_help)->type_name("IMAGE");
    command.add_flag("-f,--force", o.force, "Replace an existing image");
}

void add_tracks_option(CLI::App& command, Options& o, const char* help)
{
    const std::map<std::string, TrackChoice> choices = {
        {"35", TrackChoice::standard}, {"40", TrackChoice::extended}, {"auto", TrackChoice::in_use}};
    // The transformer swaps the word for its enum value before CLI11 stores it in o.tracks; a word
    // such as "36" ends the parse with an error.
    command.add_option("--tracks", o.tracks, help)
        ->transform(CLI::CheckedTransformer(choices))
        ->type_name("35|40|auto");
}

// The options that g64 and d64 share.
void add_image_options(CLI::App& command, Options& o)
{
    add_output_options(command, o, "Image to write (- for standard output); only with one DUMP");
    // Unlike the default, a given number is not clamped: 0 or 257 is refused.
    command.add_option("-j,--jobs", o.jobs, "Dumps converted at once (default: the number of processors)")
        ->check(CLI::Range(1u, MAX_JOBS))
        ->type_name("N");
    command.add_flag("--json", o.json, "One JSON object per dump per line instead of the summary line");
    command.add_flag("-q,--quiet", o.quiet, "Print failures only");
    command.add_option("DUMP", o.dumps, "Raw track dumps (- for standard input, which needs -o)")->required();
}

// Returns a Parsed without options, so a failed rule can print its message and end the parse in
// one return statement.
Parsed usage_error(const std::string& message, std::FILE* err)
{
    std::fprintf(err, "%s: %s\nRun '%s --help' for more information.\n", PROGRAM, message.c_str(), PROGRAM);
    return {std::nullopt, STATUS_FAILED};
}

// The rules CLI11 cannot state: which options need exactly one dump.
Parsed check_counts(Options& o, std::FILE* err)
{
    // Counted ahead of the switch because the rule holds for every command: a second "-" would
    // find the stream already used up.
    const auto stdin_dumps = std::count(o.dumps.begin(), o.dumps.end(), std::string(STANDARD_STREAM));
    if (stdin_dumps > 1)
        return usage_error("standard input (-) can be read only once", err);
    switch (o.command) {
    case Command::info:
        if (o.svg && o.dumps.size() != 1)
            return usage_error("--svg draws the map of one DUMP only", err);
        return {std::move(o), STATUS_CLEAN};
    case Command::merge:
        if (o.dumps.size() < 2)
            return usage_error("merge needs two DUMPs or more", err);
        // Only the first DUMP matters here, since the default image is named after it: "merge a -"
        // passes without -o, "merge - a" does not. The size check above ensures that front()
        // exists.
        if (o.dumps.front() == STANDARD_STREAM && !o.output)
            return usage_error("a merge whose first DUMP is standard input (-) needs -o IMAGE", err);
        return {std::move(o), STATUS_CLEAN};
    case Command::compare:
        if (o.dumps.size() != 2)
            return usage_error("compare needs exactly two DUMPs", err);
        return {std::move(o), STATUS_CLEAN};
    case Command::verify:
    case Command::hash:
        return {std::move(o), STATUS_CLEAN};
    case Command::g64:
    case Command::d64:
        break;
    }
    // From here on the command is g64 or d64, where each dump gets its own image and one name
    // cannot serve several.
    if (o.output && o.dumps.size() != 1)
        return usage_error("-o names the image of one DUMP only", err);
    // Together with the rule above, standard input must be the sole dump: "d64 - a" fails here for
    // want of -o, and "d64 -o x - a" fails above for its two dumps.
    if (stdin_dumps == 1 && !o.output)
        return usage_error("a dump read from standard input (-) needs -o IMAGE", err);
    return {std::move(o), STATUS_CLEAN};
}

} // namespace

Parsed parse_command_line(const std::vector<std::string>& args, std::FILE* out, std::FILE* err)
{
    // CLI11 keeps references to these fields and fills them during parse, so o must outlive the
    // parse and stay in place until then. The commands can share the fields because only one
    // command is parsed.
    Options o;
    // Set before parsing, so that a given -j overwrites it.
    o.jobs = default_jobs();
    CLI::App app{"gcrdump: raw 1541 track dumps to G64 and D64 images that keep everything the dump holds, "
                 "G64 images to D64 images, reports on dumps and G64 images, several reads of a disk merged "
                 "and compared, checks of G64 and D64 images and their digests for catalogues",
                 PROGRAM};
    // Subcommands take over their parent's formatter when they are added, so this has to come
    // before the first add_subcommand.
    app.formatter(std::make_shared<SynopsisFormatter>());
    app.set_version_flag("--version", std::string(PROGRAM) + " " + support::VERSION);
    // Exactly one command is required; the chain of parsed() tests below relies on it.
    app.require_subcommand(1);

    CLI::App* g64 = app.add_subcommand("g64", "Write a G64 image of every slot the dump can fill");
    add_image_options(*g64, o);
    // The field stays empty when the option is absent, which keeps the default apart from any
    // given size. Both bounds are allowed: 7692 and 8184 pass, 7691 and 8185 do not.
    g64->add_option("--max-track-size", o.max_track_size,
                    "Largest track size of the image; longer revolutions are cut (default: the longest "
                    "revolution, at least 7928)")
        ->check(CLI::Range(MIN_MAX_TRACK_SIZE, MAX_MAX_TRACK_SIZE))
        ->type_name("N");

    CLI::App* d64 = app.add_subcommand("d64", "Write a D64 image of every track the disk uses");
    add_image_options(*d64, o);
    add_tracks_option(*d64, o, "Tracks the image keeps: 35, 40 or auto (default: auto)");
    // add_image_options described DUMP for g64, which takes raw dumps only; d64 replaces that text
    // and keeps the option's other settings.
    d64->get_option("DUMP")->description("Raw track dumps or G64 images (- for standard input, which needs -o)");

    CLI::App* info = app.add_subcommand("info", "Report on each dump's health, as dumpinfo does, or a G64 image's");
    info->add_flag("--json", o.json, "One compact JSON document per dump per line");
    info->add_option("--svg", o.svg, "Draw the disk map of the one DUMP into FILE")->type_name("FILE");
    info->add_option("DUMP", o.dumps, "Raw track dumps or G64 images (- for standard input)")->required();

    CLI::App* merge = app.add_subcommand("merge", "Merge several reads of one disk into the best image");
    add_output_options(*merge, o, "Image to write (- for standard output; default: named after the first DUMP)");
    const std::map<std::string, ImageKind> kinds = {{"d64", ImageKind::d64}, {"g64", ImageKind::g64}};
    merge->add_option("--format", o.format, "Image to write: d64 or g64 (default: d64)")
        ->transform(CLI::CheckedTransformer(kinds))
        ->type_name("d64|g64");
    add_tracks_option(*merge, o,
                      "Tracks the image (d64) or the report (g64) counts: 35, 40 or auto (default: auto)");
    merge->add_flag("--force-mix", o.force_mix, "Merge reads that are not of one disk");
    merge->add_flag("--json", o.json, "One compact JSON object instead of the report");
    merge->add_option("DUMP", o.dumps, "Raw track dumps or G64 images of one disk, two or more (- for standard "
                                       "input)")
        ->required();

    CLI::App* compare = app.add_subcommand("compare", "Compare two reads of one disk, track by track");
    compare->add_flag("--json", o.json, "One compact JSON object instead of the report");
    compare->add_option("DUMP", o.dumps, "The two raw track dumps or G64 images, A and B (- for standard input)")
        ->required();

    CLI::App* verify = app.add_subcommand("verify", "Check G64 and D64 images from any writer against the rules "
                                                    "readers keep");
    verify->add_flag("--json", o.json, "One compact JSON object per file per line");
    verify->add_option("FILE", o.dumps, "G64 or D64 images (- for standard input)")->required();

    CLI::App* hash = app.add_subcommand("hash", "List each file's digests and, for images and dumps, the disk's "
                                                "fingerprints and files");
    hash->add_flag("--json", o.json, "One compact JSON object per file per line");
    hash->add_option("FILE", o.dumps, "Any files (- for standard input)")->required();

    // CLI11's parse for a vector takes the arguments from its back, so they go in last to first;
    // the program's name must not be among them.
    std::vector<std::string> reversed(args.rbegin(), args.rend());
    try {
        app.parse(reversed);
    } catch (const CLI::ParseError& e) {
        // Help and version requests arrive as exceptions too, with exit code 0. exit() writes to
        // C++ streams while the caller gave FILE pointers, so the text is collected first and then
        // passed on.
        std::ostringstream said_out, said_err;
        const int code = app.exit(e, said_out, said_err);
        std::fputs(said_out.str().c_str(), out);
        std::fputs(said_err.str().c_str(), err);
        // CLI11 has a different non-zero code for each kind of error; they all become
        // STATUS_FAILED.
        return {std::nullopt, code == 0 ? STATUS_CLEAN : STATUS_FAILED};
    }
    // No test for info is needed: one command was parsed, so if it is none of these six it is
    // info. A new command needs its own branch, or it would run as info.
    if (g64->parsed())
        o.command = Command::g64;
    else if (d64->parsed())
        o.command = Command::d64;
    else if (merge->parsed())
        o.command = Command::merge;
    else if (compare->parsed())
        o.command = Command::compare;
    else if (verify->parsed())
        o.command = Command::verify;
    else if (hash->parsed())
        o.command = Command::hash;
    else
        o.command = Command::info;
    // On success check_counts moves the options out of o, so o must not be read after this call.
    return check_counts(o, err);
}

} // namespace gcrdump
