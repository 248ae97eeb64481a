#include <string>
#include <vector>

#include "gcrdump.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return gcrdump::run(args, stdout, stderr);
}
