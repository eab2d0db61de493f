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
    EXPECT_FALSE(holder.exists());
    Counted* first = &holder.get();
    EXPECT_EQ(first, &holder.get());
    EXPECT_EQ(Counted::alive, 1);
    StaticLocalRegistry::destroyAll();
    EXPECT_EQ(Counted::alive, 0);
    EXPECT_FALSE(holder.exists());
}
