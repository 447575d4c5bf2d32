// Standard input read only as far as its picture needs, seen from outside: the built program, its
// address space held to the cost the README promises for small inputs, reading from streams that never
// end. Bytes of no known kind end at once; a bitmap ends where its headers say, whatever follows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/support/BmpBuilder.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

constexpr rlim_t addressSpace = rlim_t{256} << 20;

// Writes all of `bytes` to `out`; false when the reader went.
bool writeAll(int out, const std::string& bytes)
{
    for (std::size_t written = 0; written < bytes.size();) {
        const ssize_t count = ::write(out, bytes.data() + written, bytes.size() - written);
        if (count <= 0)
            return false;
        written += static_cast<std::size_t>(count);
    }
    return true;
}

// Writes `start`, then `filler` `times` times (0: again and again until the reader goes), then `end`,
// to `out`.
[[noreturn]] void writeStream(int out, const std::string& start, const std::string& filler, int times,
                              const std::string& end)
{
    ::signal(SIGPIPE, SIG_DFL);
    if (!writeAll(out, start))
        ::_exit(0);
    for (int i = 0; times == 0 || i < times; ++i)
        if (!writeAll(out, filler))
            ::_exit(0);
    (void)writeAll(out, end);
    ::_exit(0);
}

// In the program's process before exec: standard input becomes a stream of `start`, `filler` repeated
// `times` times or without end (or the device of zeros), and `end`, and the address space is limited.
void streamedInput(const std::string& start, const std::string& filler, int times = 0, const std::string& end = {})
{
    int input = -1;
    if (filler.empty()) {
        input = ::open("/dev/zero", O_RDONLY);
    } else {
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(99);
        if (::fork() == 0) {
            // Its own descriptors only, so that the program's output ends when the program does.
            const int nothing = ::open("/dev/null", O_RDWR);
            ::dup2(nothing, 1);
            ::dup2(nothing, 2);
            ::close(ends[0]);
            writeStream(ends[1], start, filler, times, end);
        }
        ::close(ends[1]);
        input = ends[0];
    }
    ::dup2(input, 0);
    ::close(input);
    const rlimit limit{addressSpace, addressSpace};
    ::setrlimit(RLIMIT_AS, &limit);
}

std::string asText(const std::vector<std::uint8_t>& bytes)
{
    return {bytes.begin(), bytes.end()};
}

const std::vector<std::uint8_t> grey(12 * 10 * 3, 0x80);

struct EndlessCase {
    const char* name;
    std::string start;
    std::string filler;   // empty: the device of zeros
    const char* failure;  // the one line, or none when the picture converts
};

void PrintTo(const EndlessCase& c, std::ostream* out)
{
    *out << c.name;
}

class EndlessInput : public testing::TestWithParam<EndlessCase> { };

TEST_P(EndlessInput, EndsAtOnce)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    const EndlessCase& c = GetParam();
    TempDir folder;
    const std::string destination = folder.file("x.jpg");
    const test::ProgramResult result =
        test::runProgram(QUORVANEL_CONVERT_PROGRAM,
                         {.arguments = {"-o", destination, "-"}, .inChild = [&] { streamedInput(c.start, c.filler); }});
    if (c.failure) {
        EXPECT_TRUE(result.exitedWith(1)) << result.describe() << "\n" << result.err;
        EXPECT_EQ(result.err, c.failure);
    } else {
        EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_FALSE(test::readFileBytes(destination).empty());
    }
}

const char* const notValid = "quorvanel-convert: -: Bitmap image is not valid.\n";

INSTANTIATE_TEST_SUITE_P(
    StandardInput, EndlessInput,
    testing::Values(
        EndlessCase{"Zeros", "", "", notValid}, EndlessCase{"Junk", "", "junk, and more junk ", notValid},
        EndlessCase{"BitmapSignatureThenJunk", "BM", "junk, and more junk ", notValid},
        // The picture's 360 bytes are read; the zeros after them are not.
        EndlessCase{"BitmapThenZeros",
                    asText(BmpBuilder()
                               .size(12, 10)
                               .bits(24)
                               .rows(std::vector<std::vector<std::uint8_t>>(10, std::vector<std::uint8_t>(36, 0x80)))
                               .build()),
                    std::string(4096, '\0'), nullptr},
        // RLE8 with no data size: zeros are ends of lines, endlessly; read as far as any coding of the
        // picture could reach.
        EndlessCase{
            "RunLengthBitmapWithoutSizeThenEndsOfLines",
            asText(BmpBuilder().size(12, 10).bits(8).compression(BmpBuilder::BI_RLE8).palette({0x808080}).build()),
            std::string(4096, '\0'), nullptr}),
    [](const auto& paramInfo) { return std::string(paramInfo.param.name); });

// A JPEG on standard input is decoded as it comes, never held whole, when its rows are read once (the
// standard tables): here one of 300 MiB, more than the address space the program has, almost all of it
// fill bytes (FF, which may stand before any marker) before its end marker. Upright, its rows are decoded
// as they are encoded; upside down or turned a quarter, its picture is decoded whole while it loads; all
// from the one reading of the stream.
TEST(StandardInput, JpegLargerThanMemoryIsDecodedAsItComes)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    TempDir folder;
    const std::string bmp = folder.file("foto.bmp");
    test::writePlainBmp24(bmp, 40, 30, test::gradientRgb(40, 30));
    const std::vector<std::uint8_t> upright = test::cjpegBytesWith(bmp, {"-quality", "90"});
    const std::string fill(std::size_t{1} << 20, '\xFF');
    for (const int orientation : {1, 3, 6}) {
        SCOPED_TRACE(orientation);
        // The same JPEG as a file, converted as every file is, is what the stream must give.
        const std::vector<std::uint8_t> jpeg = test::withExifOrientation(upright, orientation);
        test::writeFileBytes(folder.file("foto.jpg"), jpeg);
        const std::string expected = folder.file("expected.jpg");
        ASSERT_TRUE(test::runProgram(QUORVANEL_CONVERT_PROGRAM,
                                     {.arguments = {"--standard-tables", "-o", expected, folder.file("foto.jpg")}})
                        .exitedWith(0));

        const std::string beforeEnd(jpeg.begin(), jpeg.end() - 2);
        const std::string destination = folder.file("x.jpg");
        const test::ProgramResult result = test::runProgram(
            QUORVANEL_CONVERT_PROGRAM, {.arguments = {"--standard-tables", "-o", destination, "-"},
                                        .inChild = [&] { streamedInput(beforeEnd, fill, 300, "\xFF\xD9"); }});
        EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
        EXPECT_EQ(result.err, "");
        EXPECT_EQ(test::readFileBytes(destination), test::readFileBytes(expected));
    }
}

// Tables made for the picture (the default) read a JPEG's rows twice, so one on standard input is read to
// its end and held, once: here 160 MiB of it, which fits the address space held once, not twice.
TEST(StandardInput, JpegReadTwiceIsHeldOnce)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    TempDir folder;
    const std::string bmp = folder.file("foto.bmp");
    test::writePlainBmp24(bmp, 40, 30, test::gradientRgb(40, 30));
    const std::vector<std::uint8_t> jpeg = test::cjpegBytesWith(bmp, {"-quality", "90"});
    test::writeFileBytes(folder.file("foto.jpg"), jpeg);
    const std::string expected = folder.file("expected.jpg");
    ASSERT_TRUE(test::runProgram(QUORVANEL_CONVERT_PROGRAM, {.arguments = {"-o", expected, folder.file("foto.jpg")}})
                    .exitedWith(0));

    const std::string beforeEnd(jpeg.begin(), jpeg.end() - 2);
    const std::string fill(std::size_t{1} << 20, '\xFF');
    const std::string destination = folder.file("x.jpg");
    const test::ProgramResult result = test::runProgram(
        QUORVANEL_CONVERT_PROGRAM,
        {.arguments = {"-o", destination, "-"}, .inChild = [&] { streamedInput(beforeEnd, fill, 160, "\xFF\xD9"); }});
    EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(test::readFileBytes(destination), test::readFileBytes(expected));
}

}  // namespace
}  // namespace quorvanel
