// The shared picture suite: every good file with the reference picture of its correct pixels. Its folder
// is found when the build is configured; without it, the tests that need it are skipped and say why.
#pragma once

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace quorvanel::test {

struct SuitePicture {
    std::string bmp;        // relative to the suite's folder
    std::string reference;  // PNG, relative to the suite's folder

    friend void PrintTo(const SuitePicture& picture, std::ostream* out) { *out << picture.bmp; }
};

// Empty when the suite was found; otherwise why it was not.
inline constexpr const char* suiteMissing = QUORVANEL_BMPSUITE_MISSING;

// The first statement of a GoogleTest test that reads the suite.
#define QUORVANEL_SKIP_WITHOUT_BMPSUITE()                                                                              \
    if (*::quorvanel::test::suiteMissing != '\0')                                                                      \
    GTEST_SKIP() << ::quorvanel::test::suiteMissing

inline std::string suitePath(const std::string& relative)
{
    return std::string(QUORVANEL_BMPSUITE) + "/" + relative;
}

inline const std::vector<SuitePicture>& suitePictures()
{
    static const std::vector<SuitePicture> pictures{
        {"g/pal1.bmp", "ref/pal1.png"},
        {"g/pal1wb.bmp", "ref/pal1.png"},
        {"g/pal1bg.bmp", "ref/pal1bg.png"},
        {"g/pal4.bmp", "ref/pal4.png"},
        {"g/pal4gs.bmp", "ref/pal4gs.png"},
        {"g/pal4rle.bmp", "ref/pal4.png"},
        {"g/pal8.bmp", "ref/pal8.png"},
        {"g/pal8-0.bmp", "ref/pal8.png"},
        {"g/pal8gs.bmp", "ref/pal8gs.png"},
        {"g/pal8rle.bmp", "ref/pal8.png"},
        {"g/pal8w126.bmp", "ref/pal8w126.png"},
        {"g/pal8w125.bmp", "ref/pal8w125.png"},
        {"g/pal8w124.bmp", "ref/pal8w124.png"},
        {"g/pal8topdown.bmp", "ref/pal8.png"},
        {"g/pal8nonsquare.bmp", "ref/pal8nonsquare-e.png"},
        {"g/pal8os2.bmp", "ref/pal8.png"},
        {"g/pal8v4.bmp", "ref/pal8.png"},
        {"g/pal8v5.bmp", "ref/pal8.png"},
        {"g/rgb16.bmp", "ref/rgb16.png"},
        {"g/rgb16bfdef.bmp", "ref/rgb16.png"},
        {"g/rgb16-565.bmp", "ref/rgb16-565.png"},
        {"g/rgb16-565pal.bmp", "ref/rgb16-565.png"},
        {"g/rgb24.bmp", "ref/rgb24.png"},
        {"g/rgb24pal.bmp", "ref/rgb24.png"},
        {"g/rgb32.bmp", "ref/rgb24.png"},
        {"g/rgb32bfdef.bmp", "ref/rgb24.png"},
        {"g/rgb32bf.bmp", "ref/rgb24.png"},
        {"b/rgb16-880.bmp", "ref/rgb16-880.png"},
    };
    return pictures;
}

// A name fit for a parameterised test: "g/pal8-0.bmp" gives "pal8_0".
inline std::string suiteTestName(const SuitePicture& picture)
{
    std::string name = picture.bmp.substr(2, picture.bmp.size() - 6);
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

}  // namespace quorvanel::test
