#include <string>
#include <vector>

#include "cli/ConvertCommand.h"
#include "cli/ProcessStartup.h"

int main(int argc, char** argv)
{
    quorvanel::prepareProcess();
    const std::vector<std::string> arguments = quorvanel::commandArguments(argc, argv);
    const int status = quorvanel::runConvertCommand(arguments, quorvanel::standardStreams());
    quorvanel::endIfSignalled();
    return status;
}
