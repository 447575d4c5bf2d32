// Where our code talks to LittleCMS 2. The library reports failure by returning null and never jumps,
// so its handles simply live in unique_ptrs. Transforms are made with cmsFLAGS_NOCACHE: the one-pixel
// cache is the only state a transform changes while it runs, and without it one transform serves every
// encoder thread at once. Profiles are closed once the transform exists; it keeps what it needs.
#include "conversion/colour/ProfileTransform.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include <lcms2.h>

#include "conversion/Exceptions.h"

namespace quorvanel {
namespace {

struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<std::remove_pointer_t<cmsHPROFILE>, ProfileCloser>;
using Transform = std::unique_ptr<std::remove_pointer_t<cmsHTRANSFORM>, TransformDeleter>;

class LcmsTransform final : public ColourTransform {
public:
    explicit LcmsTransform(Transform transform) : transform_(std::move(transform)) {}

    void toSrgb(std::span<std::uint8_t> bgr) const noexcept override
    {
        cmsDoTransform(transform_.get(), bgr.data(), bgr.data(), static_cast<cmsUInt32Number>(bgr.size() / 3));
    }

private:
    Transform transform_;
};

// Whether the transform leaves every colour of a grid over the RGB cube within one step of itself: the
// profile is then sRGB in all but its bytes, and the pixels are kept exactly.
bool movesNoColour(const Transform& transform)
{
    constexpr int step = 17;  // 0, 17, ..., 255: 16 values a channel
    std::vector<std::uint8_t> grid;
    for (int b = 0; b <= 255; b += step)
        for (int g = 0; g <= 255; g += step)
            for (int r = 0; r <= 255; r += step)
                grid.insert(grid.end(), {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
    std::vector<std::uint8_t> converted(grid.size());
    cmsDoTransform(transform.get(), grid.data(), converted.data(), static_cast<cmsUInt32Number>(grid.size() / 3));
    return std::ranges::equal(grid, converted, [](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= 1; });
}

}  // namespace

std::shared_ptr<const ColourTransform> transformToSrgb(std::span<const std::uint8_t> iccProfile)
{
    try {
        const Profile source(cmsOpenProfileFromMem(iccProfile.data(), static_cast<cmsUInt32Number>(iccProfile.size())));
        if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData)
            return nullptr;
        const Profile srgb(cmsCreate_sRGBProfile());
        if (!srgb)
            throw EOutOfMemory();
        Transform transform(cmsCreateTransform(source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8, INTENT_PERCEPTUAL,
                                               cmsFLAGS_NOCACHE));
        if (!transform || movesNoColour(transform))
            return nullptr;
        return std::make_shared<const LcmsTransform>(std::move(transform));
    } catch (const std::bad_alloc&) {
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
