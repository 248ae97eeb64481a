// maked64's entry: the conversion, then status -1.
#include <string>
#include <vector>

#include "maked64.hpp"
#include "support/console.hpp"

int main(int argc, char** argv)
{
    // A console that is gone never costs the image.
    support::guard_standard_streams();
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    maked64::run(args, stdout, stderr);
    // Scripts written for this converter expect -1 on every path, success included.
    return -1;
}
