// The jobs of a batch share the process's memory: a picture that finds too little of it left waits for
// the others, so that a batch converts whenever each of its pictures would convert alone. Seen from
// outside, the built program under an address-space limit.
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/Cjpeg.h"
#include "tests/support/TempDir.h"

namespace quorvanel {
namespace {

using test::TempDir;

// The address space the README promises a source under 1 MiB converts within, whatever the options.
constexpr rlim_t addressSpace = rlim_t{256} << 20;

// A 4096 × 4096 progressive JPEG with full-resolution chroma, some 200 KB of bands: decoding it holds
// 96 MiB of coefficients, and encoding it progressive at full resolution as many again, so that one
// such picture fits in the address space and two at once do not.
std::vector<std::uint8_t> heavyProgressiveJpeg(const TempDir& folder)
{
    constexpr std::uint32_t side = 4096;
    std::vector<std::uint8_t> rgb(std::size_t{side} * side * 3);
    for (std::size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<std::uint8_t>(i / 3 % side / 64 * 20);
    const std::string bmp = folder.file("bands.bmp");
    test::writePlainBmp24(bmp, side, side, rgb);
    return test::cjpegBytesWith(bmp, {"-progressive", "-sample", "1x1", "-quality", "60"});
}

TEST(JobMemory, JobsWaitForMemoryRatherThanFail)
{
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space, so a child under RLIMIT_AS cannot start";
#endif
    TempDir folder;
    const std::vector<std::uint8_t> jpeg = heavyProgressiveJpeg(folder);
    test::writeFileBytes(folder.file("a.jpg"), jpeg);
    test::writeFileBytes(folder.file("b.jpg"), jpeg);
    const std::string out = folder.file("out");
    std::filesystem::create_directory(out);

    const test::ProgramResult result =
        test::runProgram(QUORVANEL_CONVERT_PROGRAM, {.arguments = {"-j", "2", "--progressive", "--sample=1x1", "-d",
                                                                   out, folder.file("a.jpg"), folder.file("b.jpg")},
                                                     .inChild = [] {
                                                         const rlimit limit{addressSpace, addressSpace};
                                                         ::setrlimit(RLIMIT_AS, &limit);
                                                     }});
    EXPECT_TRUE(result.exitedWith(0)) << result.describe() << "\n" << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_FALSE(test::readFileBytes(out + "/a.jpg").empty());
    EXPECT_FALSE(test::readFileBytes(out + "/b.jpg").empty());
}

}  // namespace
}  // namespace quorvanel
