#include <string>
#include <vector>

#include "dumpinfo.hpp"
#include "dumpreport/dumpreport.hpp"
#include "support/console.hpp"

int main(int argc, char** argv)
{
    // A console that is gone never costs the map; the lost report is told.
    support::guard_standard_streams();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dumpreport::close_report(dumpinfo::run(args, stdout, stderr), stdout, stderr);
}
