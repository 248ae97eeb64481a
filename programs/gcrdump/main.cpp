// gcrdump's entry: the standard streams guarded, then the command.
#include <string>
#include <vector>

#include "gcrdump.hpp"
#include "support/console.hpp"

int main(int argc, char** argv)
{
    support::guard_standard_streams();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return gcrdump::run(args, stdout, stderr);
}
