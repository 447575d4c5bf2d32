// Runs quorvanel-convert's command in this process, with chosen input, terminals and clock, and the
// small files and folders that its tests share.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "cli/ConvertCommand.h"
#include "tests/support/TempDir.h"

namespace quorvanel::test {

struct CommandRun {
    int status;
    std::string out;
    std::string err;
};

// Which standard streams are terminals, and the clock of the progress line (the real one when empty).
struct Terminal {
    bool out = false;
    bool err = false;
    CommandStreams::Clock clock = {};
    std::function<std::size_t()> columns = {};  // unknown when empty
    std::chrono::milliseconds progressTick{0};
};

// `planned` runs once the batch is planned, before anything converts.
CommandRun runCommand(const std::vector<std::string>& arguments, const std::string& input = "",
                      const Terminal& terminal = {}, const std::function<void()>& planned = {});

// A clock for the progress line that moves `step` on every reading.
CommandStreams::Clock steppingClock(std::chrono::milliseconds step);

// A 12 × 10 24-bit bitmap of one grey at `name` in the folder, its folders made; returns its path.
std::string writeBmp(const TempDir& folder, const std::string& name, std::uint8_t grey = 0x80);

std::string asText(const std::vector<std::uint8_t>& bytes);

// What the command writes for a plain bitmap at `quality` with no form asked for: Huffman tables made
// for the picture, as cjpeg -optimize writes them.
std::vector<std::uint8_t> commandJpegBytes(const std::string& bmpPath, int quality);

// Makes a folder the working folder for one test, so that sources can be named as users type them.
class WorkingFolder {
public:
    explicit WorkingFolder(const TempDir& folder);
    WorkingFolder(const WorkingFolder&) = delete;
    WorkingFolder& operator=(const WorkingFolder&) = delete;
    ~WorkingFolder();

private:
    std::filesystem::path previous_;
};

}  // namespace quorvanel::test
