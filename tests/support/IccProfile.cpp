#include "tests/support/IccProfile.h"

#include <cstring>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

#include <lcms2.h>

namespace quorvanel::test {
namespace {

std::vector<std::uint8_t> saved(cmsHPROFILE profile)
{
    cmsUInt32Number size = 0;
    std::vector<std::uint8_t> bytes;
    if (profile != nullptr && cmsSaveProfileToMem(profile, nullptr, &size)) {
        bytes.resize(size);
        cmsSaveProfileToMem(profile, bytes.data(), &size);
    }
    cmsCloseProfile(profile);
    if (bytes.empty())
        throw std::runtime_error("cannot make the ICC profile");
    return bytes;
}

// ICC numbers are big-endian.
// Byte by byte: GCC 12 wrongly warns of an overflow when an initializer list is inserted into an empty vector.
void putBytes(std::vector<std::uint8_t>& bytes, std::initializer_list<std::uint8_t> values)
{
    for (const std::uint8_t value : values)
        bytes.push_back(value);
}

void put32(std::vector<std::uint8_t>& bytes, std::uint32_t value)
{
    putBytes(bytes, {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                     static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

void putSignature(std::vector<std::uint8_t>& bytes, std::string_view signature)
{
    bytes.insert(bytes.end(), signature.begin(), signature.end());
}

void putFloat(std::vector<std::uint8_t>& bytes, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    put32(bytes, bits);
}

// A multi-process element table ('mpet', 3 channels in and out) of `stages` entries that all point at
// one identity CLUT element.
std::vector<std::uint8_t> repeatedClutTag(int stages, int gridPoints)
{
    std::vector<std::uint8_t> tag;
    putSignature(tag, "mpet");
    put32(tag, 0);
    put32(tag, 0x00030003);  // input and output channels
    put32(tag, static_cast<std::uint32_t>(stages));
    const std::uint32_t elementOffset = 16 + 8 * static_cast<std::uint32_t>(stages);
    const std::uint32_t elementSize = 28 + 12 * static_cast<std::uint32_t>(gridPoints * gridPoints * gridPoints);
    for (int i = 0; i < stages; ++i) {
        put32(tag, elementOffset);
        put32(tag, elementSize);
    }
    putSignature(tag, "clut");
    put32(tag, 0);
    put32(tag, 0x00030003);
    const std::uint8_t grid = static_cast<std::uint8_t>(gridPoints);
    putBytes(tag, {grid, grid, grid, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    // The first input varies slowest.
    const float step = 1.0f / static_cast<float>(gridPoints - 1);
    for (int r = 0; r < gridPoints; ++r)
        for (int g = 0; g < gridPoints; ++g)
            for (int b = 0; b < gridPoints; ++b)
                for (const int level : {r, g, b})
                    putFloat(tag, static_cast<float>(level) * step);
    return tag;
}

// A multi-process element table ('mpet', 3 channels in and out) of `elements` entries that all point at
// one identity matrix element ('matf', 60 bytes).
std::vector<std::uint8_t> repeatedMatrixTag(int elements)
{
    std::vector<std::uint8_t> tag;
    putSignature(tag, "mpet");
    put32(tag, 0);
    put32(tag, 0x00030003);  // input and output channels
    put32(tag, static_cast<std::uint32_t>(elements));
    const std::uint32_t elementOffset = 16 + 8 * static_cast<std::uint32_t>(elements);
    for (int i = 0; i < elements; ++i) {
        put32(tag, elementOffset);
        put32(tag, 60);
    }
    putSignature(tag, "matf");
    put32(tag, 0);
    put32(tag, 0x00030003);
    for (const float entry : {1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f})
        putFloat(tag, entry);  // the matrix, then the offsets
    return tag;
}

}  // namespace

// A display profile of RGB to `pcs` whose one tag is `tagName`, holding `tag`.
std::vector<std::uint8_t> profileOfOneTag(std::uint32_t version, std::string_view pcs, std::string_view tagName,
                                          const std::vector<std::uint8_t>& tag)
{
    constexpr std::uint32_t tagStart = 128 + 4 + 12;
    std::vector<std::uint8_t> profile;
    put32(profile, tagStart + static_cast<std::uint32_t>(tag.size()));
    put32(profile, 0);
    put32(profile, version);
    putSignature(profile, "mntrRGB ");
    putSignature(profile, pcs);
    profile.resize(36, 0);  // the date
    putSignature(profile, "acsp");
    profile.resize(64, 0);
    put32(profile, 0);  // perceptual intent
    for (const std::uint32_t d50 : {0x0000F6D6u, 0x00010000u, 0x0000D32Du})
        put32(profile, d50);
    profile.resize(128, 0);
    put32(profile, 1);
    putSignature(profile, tagName);
    put32(profile, tagStart);
    put32(profile, static_cast<std::uint32_t>(tag.size()));
    profile.insert(profile.end(), tag.begin(), tag.end());
    return profile;
}

std::vector<std::uint8_t> repeatedClutProfile(int stages, int gridPoints)
{
    return profileOfOneTag(0x04300000, "XYZ ", "D2B0", repeatedClutTag(stages, gridPoints));
}

std::vector<std::uint8_t> repeatedMatrixProfile(int elements)
{
    return profileOfOneTag(0x04300000, "XYZ ", "D2B0", repeatedMatrixTag(elements));
}

std::vector<std::uint8_t> claimedClutProfile()
{
    std::vector<std::uint8_t> tag;
    putSignature(tag, "mft2");
    put32(tag, 0);
    putBytes(tag, {3, 15, 255, 0});  // input and output channels, grid points, padding
    for (const std::uint32_t entry : {1u, 0u, 0u, 0u, 1u, 0u, 0u, 0u, 1u})
        put32(tag, entry << 16);  // the identity matrix, s15Fixed16
    putBytes(tag, {0, 2, 0, 2});  // two entries in each input and output table
    for (int channel = 0; channel < 3; ++channel)
        putBytes(tag, {0, 0, 0xFF, 0xFF});  // the input tables; the CLUT would follow
    return profileOfOneTag(0x02100000, "Lab ", "A2B0", tag);
}

std::vector<std::uint8_t> srgbProfile()
{
    return saved(cmsCreate_sRGBProfile());
}

std::vector<std::uint8_t> swappedRedGreenProfile()
{
    const cmsCIExyY d65{0.3127, 0.3290, 1.0};
    const cmsCIExyYTRIPLE primaries{{0.3000, 0.6000, 1.0}, {0.6400, 0.3300, 1.0}, {0.1500, 0.0600, 1.0}};
    const cmsFloat64Number parameters[5] = {2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045};
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsToneCurve* curves[3] = {curve, curve, curve};
    cmsHPROFILE profile = cmsCreateRGBProfile(&d65, &primaries, curves);
    cmsFreeToneCurve(curve);
    return saved(profile);
}

std::vector<std::uint8_t> toSrgb(const std::vector<std::uint8_t>& profile, std::vector<std::uint8_t> rgb)
{
    cmsHPROFILE source = cmsOpenProfileFromMem(profile.data(), static_cast<cmsUInt32Number>(profile.size()));
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsHTRANSFORM transform = cmsCreateTransform(source, TYPE_RGB_8, srgb, TYPE_RGB_8, INTENT_PERCEPTUAL, 0);
    cmsCloseProfile(source);
    cmsCloseProfile(srgb);
    if (transform == nullptr)
        throw std::runtime_error("cannot make the transform");
    cmsDoTransform(transform, rgb.data(), rgb.data(), static_cast<cmsUInt32Number>(rgb.size() / 3));
    cmsDeleteTransform(transform);
    return rgb;
}

}  // namespace quorvanel::test
