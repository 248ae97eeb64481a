#include <string>
#include <vector>

#include "dumpinfo.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return dumpinfo::run(args, stdout, stderr);
}
