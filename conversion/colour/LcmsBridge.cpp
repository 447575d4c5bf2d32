// Where our code talks to LittleCMS 2. The library reports failure by returning null and never jumps,
// so its handles simply live in unique_ptrs. Each profile gets a context of its own whose memory is
// budgeted (LcmsBudget.h), a profile whose tag table or element tables list more than any real profile is
// refused before LittleCMS parses it (ProfileStructure.h), and a conversion of more stages than
// profileStageLimit is refused before the transform is prepared: all bound what a hostile profile costs,
// and all count as a profile LittleCMS refuses (the pixels stay as they are). A stop asked for while
// LittleCMS works fails its allocations, and ends here as ConversionStopped. Transforms are made with cmsFLAGS_NOCACHE:
// the one-pixel cache is the only state a transform changes while it runs, and without it one transform serves every
// encoder thread at once. Profiles are closed once the transform exists; it keeps what it needs.
#include "conversion/colour/ProfileTransform.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>
#include <vector>

#include <lcms2.h>

#include "conversion/colour/LcmsBudget.h"
#include "conversion/colour/ProfileStructure.h"
#include "conversion/model/Exceptions.h"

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
    LcmsTransform(BudgetedContext context, Transform transform)
            : context_(std::move(context)), transform_(std::move(transform))
    { }

    void toSrgb(std::span<std::uint8_t> bgr) const noexcept override
    {
        cmsDoTransform(transform_.get(), bgr.data(), bgr.data(), static_cast<cmsUInt32Number>(bgr.size() / 3));
    }

private:
    BudgetedContext context_;  // outlives the transform made in it
    Transform transform_;
};

// The tags a transform from the profile to sRGB may take its conversion from (the other intents' tags
// stand in for a missing perceptual one).
constexpr cmsTagSignature inputConversionTags[] = {cmsSigDToB0Tag, cmsSigDToB1Tag, cmsSigDToB2Tag,
                                                   cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag};

// Whether a conversion the profile holds has more stages than any real profile. Reading a tag parses it,
// within the context's budget; one that cannot be read is left for the transform to refuse.
bool hasTooManyStages(cmsHPROFILE profile)
{
    return std::ranges::any_of(inputConversionTags, [profile](cmsTagSignature tag) {
        const auto* pipeline =
            cmsIsTag(profile, tag) ? static_cast<const cmsPipeline*>(cmsReadTag(profile, tag)) : nullptr;
        return pipeline != nullptr && cmsPipelineStageCount(pipeline) > static_cast<cmsUInt32Number>(profileStageLimit);
    });
}

// Whether the transform leaves every colour of a grid over the RGB cube within one step of itself: the
// profile is then sRGB in all but its bytes, and the pixels are kept exactly.
bool movesNoColour(const Transform& transform)
{
    constexpr int step = 17;  // 0, 17, ..., 255: 16 values a channel
    std::vector<std::uint8_t> grid;
    for (int b = 0; b <= 255; b += step)
        for (int g = 0; g <= 255; g += step)
            for (int r = 0; r <= 255; r += step)
                grid.insert(grid.end(),
                            {static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(g), static_cast<std::uint8_t>(r)});
    std::vector<std::uint8_t> converted(grid.size());
    cmsDoTransform(transform.get(), grid.data(), converted.data(), static_cast<cmsUInt32Number>(grid.size() / 3));
    return std::ranges::equal(grid, converted, [](std::uint8_t a, std::uint8_t b) { return std::abs(a - b) <= 1; });
}

std::shared_ptr<const ColourTransform> transformWithin(BudgetedContext context,
                                                       std::span<const std::uint8_t> iccProfile)
{
    if (!context.context())
        throw EOutOfMemory();
    const Profile srgb(cmsCreate_sRGBProfileTHR(context.context()));
    if (!srgb)
        throw EOutOfMemory();
    const Profile source(cmsOpenProfileFromMemTHR(context.context(), iccProfile.data(),
                                                  static_cast<cmsUInt32Number>(iccProfile.size())));
    if (!source || cmsGetColorSpace(source.get()) != cmsSigRgbData || hasTooManyStages(source.get()))
        return nullptr;
    Transform transform(cmsCreateTransformTHR(context.context(), source.get(), TYPE_BGR_8, srgb.get(), TYPE_BGR_8,
                                              INTENT_PERCEPTUAL, cmsFLAGS_NOCACHE));
    if (!transform || movesNoColour(transform))
        return nullptr;
    return std::make_shared<const LcmsTransform>(std::move(context), std::move(transform));
}

}  // namespace

std::shared_ptr<const ColourTransform> transformToSrgb(std::span<const std::uint8_t> iccProfile,
                                                       const ConversionProgress* progress)
{
    throwIfStopped(progress);
    if (!profileStructureWithinLimits(iccProfile))
        return nullptr;
    try {
        auto transform = transformWithin(BudgetedContext(progress), iccProfile);
        // LittleCMS fails as it would for want of memory once a stop is asked for: null, or the sRGB
        // profile not made.
        throwIfStopped(progress);
        return transform;
    } catch (const EOutOfMemory&) {
        throwIfStopped(progress);
        throw;
    } catch (const std::bad_alloc&) {
        throwIfStopped(progress);
        throw EOutOfMemory();
    }
}

}  // namespace quorvanel
