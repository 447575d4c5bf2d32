#include "conversion/colour/LcmsBudget.h"

#include <cstdlib>

#include <lcms2_plugin.h>

namespace quorvanel {
namespace {

// Takes `size` from the budget of `context`; false (and the budget marked spent) when it has not that
// much left, and false when a stop was asked for.
bool spend(cmsContext context, cmsUInt32Number size) noexcept
{
    auto* budget = static_cast<LcmsBudget*>(cmsGetContextUserData(context));
    if (budget->progress && budget->progress->stopRequested())
        return false;
    const std::uint64_t before = budget->allocated.fetch_add(size);
    if (before + size <= lcmsBudgetBytes)
        return true;
    budget->spent.store(true);
    return false;
}

void* budgetedMalloc(cmsContext context, cmsUInt32Number size)
{
    return spend(context, size) ? std::malloc(size) : nullptr;
}

void budgetedFree(cmsContext, void* block)
{
    std::free(block);
}

// Counts the whole new size: a block that grows step by step costs what a fresh one would each time,
// which is more than it holds but never less.
void* budgetedRealloc(cmsContext context, void* block, cmsUInt32Number size)
{
    return spend(context, size) ? std::realloc(block, size) : nullptr;
}

// The optional functions are left out: LittleCMS makes them from these three.
cmsPluginMemHandler budgetedMemory = {{cmsPluginMagicNumber, 2000, cmsPluginMemHandlerSig, nullptr},
                                      budgetedMalloc,
                                      budgetedFree,
                                      budgetedRealloc,
                                      nullptr,
                                      nullptr,
                                      nullptr};

}  // namespace

BudgetedContext::BudgetedContext(const ConversionProgress* progress)
        : budget_(std::make_unique<LcmsBudget>()), context_(nullptr)
{
    budget_->progress = progress;
    context_.reset(cmsCreateContext(&budgetedMemory, budget_.get()));
}

}  // namespace quorvanel
