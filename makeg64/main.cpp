/*
 * Hands the arguments to makeg64::run and returns -1 even after success.
 */
#include <string>
#include <vector>

#include "makeg64/makeg64.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    makeg64::run(args, stdout, stderr);
    return -1;
}
