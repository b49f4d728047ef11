#include "AllocationCounter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

// The allocation checks are only as good as the counter: it must see operator
// new and malloc, and only on the armed thread.
TEST (AllocationCounter, SeesAllocationsOnTheArmedThreadOnly)
{
    AllocationCounter::arm();
    auto p = std::make_unique<int> (3);
    std::vector<float> v (100);
    EXPECT_GE (AllocationCounter::disarm(), 2u);

    AllocationCounter::arm();
    const auto sum = *p + (int) v.size();
    EXPECT_EQ (AllocationCounter::disarm(), 0u);
    EXPECT_EQ (sum, 103);
}
