#include "tests/support/Cjpeg.h"

#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

#include "tests/support/TempDir.h"

namespace quorvanel::test {
namespace {

void put16(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Runs a program with arguments, without a shell, and fails the test run if it fails.
void run(const std::vector<std::string>& command)
{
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
}

}  // namespace

void writePlainBmp24(const std::string& path, std::uint32_t width, std::uint32_t height,
                     const std::vector<std::uint8_t>& rgb)
{
    const std::uint32_t stride = (width * 3 + 3) / 4 * 4;
    const std::uint32_t pixelBytes = stride * height;
    std::vector<std::uint8_t> file;
    file.push_back('B');
    file.push_back('M');
    put32(file, 54 + pixelBytes);
    put32(file, 0);
    put32(file, 54);
    put32(file, 40);
    put32(file, width);
    put32(file, height);
    put16(file, 1);
    put16(file, 24);
    put32(file, 0);  // BI_RGB
    put32(file, pixelBytes);
    put32(file, 0);  // no resolution: cjpeg would otherwise write it into the JFIF header
    put32(file, 0);
    put32(file, 0);
    put32(file, 0);
    for (std::uint32_t row = height; row-- > 0;) {
        const std::uint8_t* pixel = rgb.data() + std::size_t{row} * width * 3;
        for (std::uint32_t x = 0; x < width; ++x, pixel += 3) {
            file.push_back(pixel[2]);
            file.push_back(pixel[1]);
            file.push_back(pixel[0]);
        }
        file.resize(file.size() + (stride - width * 3), 0);
    }
    writeFileBytes(path, file);
}

std::vector<std::uint8_t> cjpegBytes(const std::string& bmpPath, int quality)
{
    const std::string output = bmpPath + ".cjpeg.jpg";
    run({QUORVANEL_CJPEG, "-dct", "float", "-baseline", "-quality", std::to_string(quality), "-outfile", output,
         bmpPath});
    auto bytes = readFileBytes(output);
    ::unlink(output.c_str());
    return bytes;
}

void djpegToBmp(const std::string& jpegPath, const std::string& bmpPath)
{
    run({QUORVANEL_DJPEG, "-bmp", "-outfile", bmpPath, jpegPath});
}

}  // namespace quorvanel::test
