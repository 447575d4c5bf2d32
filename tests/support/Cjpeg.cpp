#include "tests/support/Cjpeg.h"

#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"
#ifdef _WIN32
#include "tests/support/WindowsProgram.h"
#endif

namespace quorvanel::test {
namespace {

// Runs a program with arguments, without a shell, and fails the test run if it fails.
void run(const std::vector<std::string>& command)
{
#ifdef _WIN32
    const std::vector<std::string> arguments(command.begin() + 1, command.end());
    if (runWindowsProgram(command.front(), {.arguments = arguments}).status != 0)
        throw std::runtime_error("failed: " + command.front());
#else
    std::vector<char*> argv;
    for (const auto& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        throw std::runtime_error("failed: " + command.front());
#endif
}

}  // namespace

void writePlainBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgb, std::uint32_t xPelsPerMeter, std::uint32_t yPelsPerMeter)
{
    writeFileBytes(path, plainBmp24(width, height, rgb, xPelsPerMeter, yPelsPerMeter));
}

JpegSettings NamedJpegForm::at(int quality) const
{
    JpegSettings atQuality = settings;
    atQuality.quality = static_cast<std::uint8_t>(quality);
    return atQuality;
}

const NamedJpegForm& baselineForm()
{
    static const NamedJpegForm baseline{"baseline", {}, {"--standard-tables"}, {}};
    return baseline;
}

const std::vector<NamedJpegForm>& otherJpegForms()
{
    static const std::vector<NamedJpegForm> forms{
        {"grey", {.grayscale = true}, {"--grayscale", "--standard-tables"}, {"-grayscale"}},
        {"progressive", {.progressive = true}, {"--progressive"}, {"-progressive"}},
        {"grey progressive",
         {.grayscale = true, .progressive = true},
         {"--grayscale", "--progressive"},
         {"-grayscale", "-progressive"}},
        {"optimized", {.optimize = true}, {"--optimize"}, {"-optimize"}},
        {"2x1", {.lumaSamplingH = 2, .lumaSamplingV = 1}, {"--sample=2x1", "--standard-tables"}, {"-sample", "2x1"}},
        {"1x1", {.lumaSamplingH = 1, .lumaSamplingV = 1}, {"--sample=1x1", "--standard-tables"}, {"-sample", "1x1"}},
        {"optimized 2x1",
         {.optimize = true, .lumaSamplingH = 2, .lumaSamplingV = 1},
         {"--optimize", "--sample=2x1"},
         {"-optimize", "-sample", "2x1"}},
        // The grey colour space replaces the sampling with its one component's 1 × 1, as cjpeg's -grayscale
        // after -sample does.
        {"optimized 1x1 grey",
         {.grayscale = true, .optimize = true, .lumaSamplingH = 1, .lumaSamplingV = 1},
         {"--optimize", "--sample=1x1", "--grayscale"},
         {"-optimize", "-sample", "1x1", "-grayscale"}},
        // A progressive file's tables are made for the picture anyway.
        {"optimized progressive",
         {.progressive = true, .optimize = true},
         {"--optimize", "--progressive"},
         {"-optimize", "-progressive"}},
        {"1x1 progressive",
         {.progressive = true, .lumaSamplingH = 1, .lumaSamplingV = 1},
         {"--sample=1x1", "--progressive"},
         {"-sample", "1x1", "-progressive"}},
        // cjpeg writes the resolution of the BMP it reads: the density is held where both sides read the
        // same file (the plain BMP has none).
        {"density", {.keepDensity = true}, {"--keep-density", "--standard-tables"}, {}},
    };
    return forms;
}

const NamedJpegForm& otherJpegForm(std::string_view name)
{
    for (const NamedJpegForm& form : otherJpegForms())
        if (form.name == name)
            return form;
    throw std::invalid_argument("no JPEG form named " + std::string(name));
}

std::vector<std::uint8_t> cjpegBytes(const std::string& bmpPath, int quality, const NamedJpegForm& form)
{
    // -baseline limits the quantisation tables to 8 bits (it matters below quality 25), as the encoder
    // does in every form; progressive files keep it too.
    std::vector<std::string> options{"-dct", "float", "-baseline", "-quality", std::to_string(quality)};
    options.insert(options.end(), form.cjpegOptions.begin(), form.cjpegOptions.end());
    return cjpegBytesWith(bmpPath, options);
}

std::vector<std::uint8_t> cjpegBytesWith(const std::string& bmpPath, const std::vector<std::string>& options)
{
    const std::string output = bmpPath + ".cjpeg.jpg";
    std::vector<std::string> command{QUORVANEL_CJPEG};
    command.insert(command.end(), options.begin(), options.end());
    command.insert(command.end(), {"-outfile", output, bmpPath});
    run(command);
    auto bytes = readFileBytes(output);
    std::filesystem::remove(output);
    return bytes;
}

void djpegToBmp(const std::string& jpegPath, const std::string& bmpPath)
{
    run({QUORVANEL_DJPEG, "-bmp", "-outfile", bmpPath, jpegPath});
}

#ifdef _WIN32
std::string djpegComplaints(const std::string& jpegPath)
{
    const WindowsProgramResult result = runWindowsProgram(QUORVANEL_DJPEG, {.arguments = {"-bmp", jpegPath}});
    std::string complaints = result.err;
    if (result.status != 0)
        complaints += "exit status " + std::to_string(result.status);
    return complaints;
}
#else
std::string djpegComplaints(const std::string& jpegPath)
{
    const std::string command = std::string(QUORVANEL_DJPEG) + " -bmp '" + jpegPath + "' 2>&1 >/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return "cannot run " + command;
    std::string complaints;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        complaints += buffer;
    if (const int status = ::pclose(pipe); status != 0)
        complaints += "exit status " + std::to_string(status);
    return complaints;
}
#endif

}  // namespace quorvanel::test
