/*
 * Passes the command-line arguments, without the program name, to maked64::run.
 */
#include <string>
#include <vector>

#include "maked64/maked64.hpp"

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    maked64::run(args, stdout, stderr);
    return -1;
}
