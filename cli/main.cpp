#include <iostream>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"

int main(int argc, char** argv)
{
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    return quorvanel::runConvertCommand(arguments, std::cout, std::cerr);
}
