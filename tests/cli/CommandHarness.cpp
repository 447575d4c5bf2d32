/*
 * Runs the command against string streams and returns its status with what it wrote, so tests
 * compare plain strings. The other helpers prepare its input files, clock and working folder, and
 * the JPEG bytes to expect.
 */
#include "tests/cli/CommandHarness.h"

#include <memory>
#include <sstream>

#include "tests/support/Cjpeg.h"

namespace quorvanel::test {

CommandRun runCommand(const std::vector<std::string>& arguments, const std::string& input, const Terminal& terminal,
                      const std::function<void()>& planned)
{
    std::istringstream in(input);
    std::ostringstream out;
    std::ostringstream err;
    CommandStreams streams{in, out, err, terminal.out, terminal.err};
    // Assigned only when set, since an empty function would replace the default that `streams`
    // starts with.
    if (terminal.clock)
        streams.now = terminal.clock;
    if (terminal.columns)
        streams.errColumns = terminal.columns;
    streams.planned = planned;
    streams.progressTick = terminal.progressTick;
    const int status = runConvertCommand(arguments, streams);
    return {status, out.str(), err.str()};
}

CommandStreams::Clock steppingClock(std::chrono::milliseconds step)
{
    // Shared because copying a std::function copies its captures: every copy must advance the same
    // time. With a 40 ms step the readings are 40, 80, 120 ms past the clock's epoch.
    auto now = std::make_shared<std::chrono::steady_clock::time_point>();
    return [now, step] { return *now += step; };
}

std::string writeBmp(const TempDir& folder, const std::string& name, std::uint8_t grey)
{
    const std::vector<std::uint8_t> rgb(12 * 10 * 3, grey);
    std::filesystem::create_directories(std::filesystem::path(folder.file(name)).parent_path());
    writePlainBmp24(folder.file(name), 12, 10, rgb);
    return folder.file(name);
}

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

// The working folder belongs to the whole process, so nested objects must end in reverse order.
// The old path is read before the body changes it.
WorkingFolder::WorkingFolder(const TempDir& folder) : previous_(std::filesystem::current_path())
{
    std::filesystem::current_path(folder.path());
}

WorkingFolder::~WorkingFolder()
{
    // A child that became another user may not reach the folder it started in; it ends soon anyway.
    std::error_code unreachable;
    std::filesystem::current_path(previous_, unreachable);
}

std::vector<std::uint8_t> commandJpegBytes(const std::string& bmpPath, int quality)
{
    return cjpegBytes(bmpPath, quality, otherJpegForm("optimized"));
}

}  // namespace quorvanel::test
