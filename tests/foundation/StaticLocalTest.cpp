#include "foundation/base/StaticLocal.h"

#include <gtest/gtest.h>

namespace {
struct Counted {
    static inline int alive = 0;
    Counted() { ++alive; }
    ~Counted() { --alive; }
};
} // namespace

TEST(StaticLocal, CreatesOnceOnFirstUseAndDestroysAtTeardown)
{
    static StaticLocal<Counted> holder;
    // A second round (a repeated test run) finds the holder emptied and
    // makes the object again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        EXPECT_FALSE(holder.exists());
        Counted* first = &holder.get();
        EXPECT_EQ(first, &holder.get());
        EXPECT_EQ(Counted::alive, 1);
        StaticLocalRegistry::destroyAll();
        EXPECT_EQ(Counted::alive, 0);
        EXPECT_FALSE(holder.exists());
    }
}
