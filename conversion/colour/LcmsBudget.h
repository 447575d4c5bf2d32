// A LittleCMS context of its own for each profile, whose memory comes from a budget. A profile can make
// LittleCMS allocate far more than the profile's size: a CLUT claimed and never stored, or an element
// table that points at one large CLUT thousands of times, each pointer a copy. The budget counts every
// allocation, also those freed since, so that it bounds the work done on the memory as well as what is
// held at once. Once it is spent every allocation fails, and LittleCMS gives up on the profile as it
// does on a damaged one. A stop asked for of the conversion the profile belongs to makes every
// allocation fail too: LittleCMS allocates all along its parsing and the preparation of a transform, so
// this is where a stop reaches work that has no rows.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <memory>
#include <type_traits>

#include <lcms2.h>

#include "conversion/model/ConversionProgress.h"

namespace quorvanel {

// What LittleCMS may allocate for one profile and the transform made from it, in all.
inline constexpr std::uint64_t lcmsBudgetBytes = std::uint64_t{64} << 20;

struct LcmsBudget {
    std::atomic<std::uint64_t> allocated{0};
    std::atomic<bool> spent{false};                // an allocation was refused for the budget
    const ConversionProgress* progress = nullptr;  // whose stop refuses every allocation; may be null
};

struct ContextDeleter {
    void operator()(void* context) const noexcept { cmsDeleteContext(static_cast<cmsContext>(context)); }
};

// A context and the budget its allocations are counted against; the context must go before the budget.
class BudgetedContext {
public:
    // Null context() when it cannot be made. Allocations fail once `progress` (when given) asks for a stop.
    explicit BudgetedContext(const ConversionProgress* progress = nullptr);
    [[nodiscard]] cmsContext context() const noexcept { return context_.get(); }
    // Whether an allocation failed for the budget rather than for want of memory.
    [[nodiscard]] bool spent() const noexcept { return budget_->spent.load(); }
    // What is left of the budget (the context took some of it to be made).
    [[nodiscard]] std::uint64_t left() const noexcept
    {
        return lcmsBudgetBytes - std::min(budget_->allocated.load(), lcmsBudgetBytes);
    }

private:
    std::unique_ptr<LcmsBudget> budget_;
    std::unique_ptr<std::remove_pointer_t<cmsContext>, ContextDeleter> context_;
};

}  // namespace quorvanel
