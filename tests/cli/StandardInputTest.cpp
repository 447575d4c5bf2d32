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
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

constexpr rlim_t addressSpace = rlim_t{256} << 20;

// Writes `start`, then `filler` again and again, to `out` until the reader goes.
[[noreturn]] void writeForever(int out, const std::string& start, const std::string& filler)
{
    ::signal(SIGPIPE, SIG_DFL);
    if (::write(out, start.data(), start.size()) < 0)
        ::_exit(0);
    for (;;)
        if (::write(out, filler.data(), filler.size()) <= 0)
            ::_exit(0);
}

// In the program's process before exec: standard input becomes a stream without end, `start` then
// `filler` repeated (or the device of zeros), and the address space is limited.
void endlessInput(const std::string& start, const std::string& filler)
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
            writeForever(ends[1], start, filler);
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
                         {.arguments = {"-o", destination, "-"}, .inChild = [&] { endlessInput(c.start, c.filler); }});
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

}  // namespace
}  // namespace quorvanel
