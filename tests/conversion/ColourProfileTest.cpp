// The bounds a colour profile is held to before and while LittleCMS works on it: the budget of its
// allocations, the walk over its structure, and a stop asked for while it parses.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include <lcms2_plugin.h>

#include "conversion/colour/LcmsBudget.h"
#include "conversion/colour/ProfileStructure.h"
#include "conversion/colour/ProfileTransform.h"
#include "conversion/model/ConversionProgress.h"
#include "tests/support/IccProfile.h"

namespace quorvanel {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Whether LittleCMS, in `context`, is given a block of `size` bytes (freed at once).
bool allocates(const BudgetedContext& context, std::uint64_t size)
{
    void* block = _cmsMalloc(context.context(), static_cast<cmsUInt32Number>(size));
    _cmsFree(context.context(), block);
    return block != nullptr;
}

// The budget refuses one allocation larger than what is left of it, as well as the one that crosses it
// after many: up to the last byte it is given.
TEST(ColourProfile, BudgetRefusesAnAllocationLargerThanWhatIsLeft)
{
    // What is asked for, in the order asked: the whole of what is left and a byte over, then blocks
    // that leave `rest` and then ask for a little more.
    struct Case {
        const char* name;
        std::uint64_t rest;    // what the first block leaves
        std::uint64_t second;  // 0: none
        bool lastGiven;
    };
    const Case cases[] = {
        {"all that is left at once", 0, 0, true},
        {"one byte more than all that is left", 0, 0, false},
        {"the rest exactly", 4096, 4096, true},
        {"one byte more than the rest", 4096, 4097, false},
        {"the rest crossed by a small block", 10, 11, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BudgetedContext context;
        ASSERT_TRUE(context.context());
        if (c.second == 0) {
            EXPECT_EQ(allocates(context, context.left() + (c.lastGiven ? 0 : 1)), c.lastGiven);
        } else {
            ASSERT_TRUE(allocates(context, context.left() - c.rest));
            EXPECT_EQ(allocates(context, c.second), c.lastGiven);
        }
        EXPECT_EQ(context.spent(), !c.lastGiven);
    }
}

// A stop asked for of the conversion a profile belongs to reaches LittleCMS's work through its
// allocations, however long it has been working; and a transform asked for then ends the conversion.
TEST(ColourProfile, StopFailsLittleCmsAllocationsAndEndsTheTransform)
{
    ConversionProgress progress;
    const BudgetedContext context(&progress);
    cmsHPROFILE before = cmsCreate_sRGBProfileTHR(context.context());
    EXPECT_NE(before, nullptr);
    cmsCloseProfile(before);
    ASSERT_NE(transformToSrgb(test::swappedRedGreenProfile(), &progress), nullptr);

    progress.requestStop();
    EXPECT_EQ(cmsCreate_sRGBProfileTHR(context.context()), nullptr);
    EXPECT_FALSE(allocates(context, 1));
    EXPECT_THROW((void)transformToSrgb(test::swappedRedGreenProfile(), &progress), ConversionStopped);
}

// The walk refuses what only lists too much, and leaves what it cannot read to LittleCMS.
TEST(ColourProfile, StructureWalkBoundsTagsAndElements)
{
    Bytes tooManyTags = test::swappedRedGreenProfile();
    tooManyTags[128 + 3] = static_cast<std::uint8_t>(profileTagLimit + 1);
    Bytes cutAfterTagCount = test::repeatedMatrixProfile(120000);
    cutAfterTagCount.resize(140);
    struct Case {
        const char* name;
        Bytes profile;
        bool within;
    };
    const Case cases[] = {
        {"a matrix-shaper profile", test::swappedRedGreenProfile(), true},
        {"elements up to the stage limit", test::repeatedMatrixProfile(profileStageLimit), true},
        {"one element more", test::repeatedMatrixProfile(profileStageLimit + 1), false},
        {"120,000 elements", test::repeatedMatrixProfile(120000), false},
        {"more tags than LittleCMS reads", tooManyTags, false},
        {"cut in its tag table", cutAfterTagCount, true},
        {"too short for a tag table", Bytes(100, 0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(profileStructureWithinLimits(c.profile), c.within);
    }
}

}  // namespace
}  // namespace quorvanel
