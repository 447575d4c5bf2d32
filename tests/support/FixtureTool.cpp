// quorvanel_fixture: writes test files for shell scripts with the same code the tests use.
//
//     quorvanel_fixture bmp OUT WIDTH HEIGHT BITS COMPRESSION ENTRIES DATA-BYTES
//         a BMP with a 40-byte header, ENTRIES black colour-table entries and DATA-BYTES zero bytes of
//         pixel data (for RLE, end-of-line escapes)
//     quorvanel_fixture claim-size IN.jpg OUT.jpg WIDTH HEIGHT
//         the JPEG with its frame header claiming WIDTH × HEIGHT
//     quorvanel_fixture many-scans IN.jpg OUT.jpg SCAN TIMES
//         the JPEG with its scan number SCAN (from 0) written TIMES more times
//     quorvanel_fixture profile-bmp OUT repeated-clut STAGES GRID-POINTS | repeated-matrix ELEMENTS
//                                       | claimed-clut
//         an 8 × 8 V5 BMP whose embedded profile is one of IccProfile.h's hostile ones
//     quorvanel_fixture profile-jpeg IN.jpg OUT.jpg ORIENTATION PROFILE...
//         the JPEG with that profile in its APP2 chunks and an EXIF orientation (PROFILE as above)
//     quorvanel_fixture gradient-bmp OUT WIDTH HEIGHT
//         the smooth picture of Pictures.h as a plain 24-bit BMP
//     quorvanel_fixture orientation IN.jpg OUT.jpg ORIENTATION
//         the JPEG with an EXIF orientation (1 to 8)
#include <cstdint>
#include <cstdio>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include "tests/support/BmpBuilder.h"
#include "tests/support/IccProfile.h"
#include "tests/support/JpegFrame.h"
#include "tests/support/Pictures.h"
#include "tests/support/TempDir.h"

namespace {

template <typename Number>
Number number(const std::string& text)
{
    const long long value = std::stoll(text);
    if (value < std::numeric_limits<Number>::min() || value > std::numeric_limits<Number>::max())
        throw std::out_of_range(text);
    return static_cast<Number>(value);
}

int usage()
{
    std::fprintf(
        stderr, "usage: quorvanel_fixture bmp OUT WIDTH HEIGHT BITS COMPRESSION ENTRIES DATA-BYTES\n"
                "       quorvanel_fixture claim-size IN.jpg OUT.jpg WIDTH HEIGHT\n"
                "       quorvanel_fixture many-scans IN.jpg OUT.jpg SCAN TIMES\n"
                "       quorvanel_fixture profile-bmp OUT repeated-clut STAGES GRID-POINTS | repeated-matrix ELEMENTS\n"
                "                                      | claimed-clut\n"
                "       quorvanel_fixture profile-jpeg IN.jpg OUT.jpg ORIENTATION PROFILE...\n"
                "       quorvanel_fixture gradient-bmp OUT WIDTH HEIGHT\n"
                "       quorvanel_fixture orientation IN.jpg OUT.jpg ORIENTATION\n");
    return 2;
}

// The profile that `kind` and its numbers name; empty when they name none.
std::vector<std::uint8_t> hostileProfile(const std::vector<std::string>& kind)
{
    if (kind.size() == 3 && kind[0] == "repeated-clut")
        return quorvanel::test::repeatedClutProfile(number<int>(kind[1]), number<int>(kind[2]));
    if (kind.size() == 2 && kind[0] == "repeated-matrix")
        return quorvanel::test::repeatedMatrixProfile(number<int>(kind[1]));
    if (kind.size() == 1 && kind[0] == "claimed-clut")
        return quorvanel::test::claimedClutProfile();
    return {};
}

}  // namespace

int main(int argc, char** argv)
{
    using namespace quorvanel;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    try {
        if (arguments.size() == 8 && arguments[0] == "bmp") {
            test::writeFileBytes(arguments[1],
                                 BmpBuilder()
                                     .size(number<std::int32_t>(arguments[2]), number<std::int32_t>(arguments[3]))
                                     .bits(number<std::uint16_t>(arguments[4]))
                                     .compression(number<std::uint32_t>(arguments[5]))
                                     .palette(std::vector<std::uint32_t>(number<std::uint32_t>(arguments[6]), 0))
                                     .pixels(std::vector<std::uint8_t>(number<std::uint32_t>(arguments[7]), 0))
                                     .build());
            return 0;
        }
        if (arguments.size() == 5 && arguments[0] == "claim-size") {
            test::writeFileBytes(arguments[2], test::claimingSize(test::readFileBytes(arguments[1]),
                                                                  number<std::uint16_t>(arguments[3]),
                                                                  number<std::uint16_t>(arguments[4])));
            return 0;
        }
        if (arguments.size() == 5 && arguments[0] == "many-scans") {
            test::writeFileBytes(arguments[2],
                                 test::withScanRepeated(test::readFileBytes(arguments[1]), number<int>(arguments[3]),
                                                        number<int>(arguments[4])));
            return 0;
        }
        if (arguments.size() == 4 && arguments[0] == "gradient-bmp") {
            test::writeFileBytes(arguments[1], test::gradientBmp(number<std::uint32_t>(arguments[2]),
                                                                 number<std::uint32_t>(arguments[3])));
            return 0;
        }
        if (arguments.size() == 4 && arguments[0] == "orientation") {
            test::writeFileBytes(
                arguments[2], test::withExifOrientation(test::readFileBytes(arguments[1]), number<int>(arguments[3])));
            return 0;
        }
        if (arguments.size() >= 3 && arguments[0] == "profile-bmp") {
            const std::vector<std::uint8_t> profile = hostileProfile({arguments.begin() + 2, arguments.end()});
            if (profile.empty())
                return usage();
            test::writeFileBytes(
                arguments[1], BmpBuilder()
                                  .headerSize(124)
                                  .size(8, 8)
                                  .colourSpace(BmpBuilder::PROFILE_EMBEDDED)
                                  .rows(std::vector<std::vector<std::uint8_t>>(8, std::vector<std::uint8_t>(24, 0x80)))
                                  .profile(profile)
                                  .build());
            return 0;
        }
        if (arguments.size() >= 5 && arguments[0] == "profile-jpeg") {
            const std::vector<std::uint8_t> profile = hostileProfile({arguments.begin() + 4, arguments.end()});
            if (profile.empty())
                return usage();
            test::writeFileBytes(arguments[2], test::withExifOrientation(
                                                   test::withIccProfile(test::readFileBytes(arguments[1]), profile),
                                                   number<int>(arguments[3])));
            return 0;
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "quorvanel_fixture: %s\n", error.what());
        return 1;
    }
    return usage();
}
