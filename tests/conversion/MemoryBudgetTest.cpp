// The memory budget that conversions running side by side share: one waits while others hold what it
// needs, one larger than the whole budget runs alone instead of waiting forever, and a stop ends a wait.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <thread>

#include "conversion/model/MemoryBudget.h"

namespace quorvanel {
namespace {

const auto never = [] { return false; };

TEST(MemoryBudget, AHoldWaitsUntilAnotherLetsGo)
{
    MemoryBudget budget(100);
    auto first = std::make_unique<MemoryHold>(&budget);
    ASSERT_TRUE(first->raiseTo(60, never));
    std::atomic<bool> secondHolds = false;
    std::thread second([&] {
        MemoryHold hold(&budget);
        EXPECT_TRUE(hold.raiseTo(60, never));
        secondHolds = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(secondHolds);  // 120 would pass 100
    first.reset();
    second.join();
    EXPECT_TRUE(secondHolds);
}

TEST(MemoryBudget, MoreThanTheWholeBudgetRunsAloneAndOthersWaitForIt)
{
    MemoryBudget budget(100);
    MemoryHold large(&budget);
    ASSERT_TRUE(large.raiseTo(1000, never));  // alone: at once
    std::atomic<bool> stop = false;
    bool held = true;
    std::thread small([&] {
        MemoryHold hold(&budget);
        held = hold.raiseTo(1, [&] { return stop.load(); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    stop = true;  // ends the wait, holding nothing
    small.join();
    EXPECT_FALSE(held);
}

TEST(MemoryBudget, AHolderRaisesWithoutWaiting)
{
    MemoryBudget budget(100);
    MemoryHold first(&budget);
    MemoryHold second(&budget);
    ASSERT_TRUE(first.raiseTo(50, never));
    ASSERT_TRUE(second.raiseTo(50, never));
    // Waiting here could wait forever for the other doing the same.
    EXPECT_TRUE(first.raiseTo(80, never));
    EXPECT_EQ(first.held(), 80u);
}

TEST(MemoryBudget, WithoutABudgetNothingWaits)
{
    MemoryHold hold(nullptr);
    EXPECT_TRUE(hold.raiseTo(UINT64_MAX, never));
}

}  // namespace
}  // namespace quorvanel
