/*
 * Checks the state kept by the shared engine context (flag bits, recursive core lock, screen size,
 * named parameters), then the one-pixel drawing context and the memory layout and defaults of the
 * engine event records. The context is one object for the whole process, so the flag tests clear
 * every bit before they rely on exact values and leave none set behind them.
 */
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineEvents.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(CoreThreadContext, FlagBitsChangeIndependently)
{
    CoreThreadContext& context = CoreThreadContext::instance();
    context.clearFlags(~0u);
    context.setFlags(2 | 4 | 8 | 16);
    context.clearFlags(CoreThreadContext::PageCommandPendingFlag);
    // 2, 4, 8 and 16 were set and the pending flag is 4, so 26 remains.
    EXPECT_EQ(context.flags(), 2u | 8u | 16u);

    context.clearFlags(~0u);
    context.setFlags(CoreThreadContext::SyncCommandFlag);
    context.setFlags(CoreThreadContext::PaintingFlag);
    context.clearFlags(CoreThreadContext::SyncCommandFlag);
    EXPECT_EQ(context.flags(), 8u);

    context.setScrollingFlag(true);
    EXPECT_EQ(context.flags(), 8u | 2u);
    context.setScrollingFlag(false);
    EXPECT_EQ(context.flags(), 8u);
    context.clearFlags(~0u);
}

TEST(CoreThreadContext, FlagsChangeWhileAnotherThreadHoldsTheCoreLock)
{
    CoreThreadContext& context = CoreThreadContext::instance();
    context.lock();
    // The attempt needs a second thread because the lock lets its holder in again. The flag calls
    // must not take the core lock, or this thread would block and the join would never return.
    std::thread([&] {
        context.setFlags(CoreThreadContext::PaintingFlag);
        context.clearFlags(CoreThreadContext::PaintingFlag);
        EXPECT_FALSE(context.tryLock());
    }).join();
    EXPECT_TRUE(context.tryLock()); // recursive for its holder
    // One unlock for each successful lock, as the lock counts its holder's entries.
    context.unlock();
    context.unlock();
    EXPECT_EQ(context.flags(), 0u);
}

TEST(CoreThreadContext, ShorterSideAndParameters)
{
    CoreThreadContext& context = CoreThreadContext::instance();
    context.setScreenSize(1024, 768);
    EXPECT_EQ(context.shorterScreenSide(), 768);
    context.setScreenSize(768, 1024);
    EXPECT_EQ(context.shorterScreenSide(), 768);
    EXPECT_EQ(context.screenSize(), std::make_pair(768, 1024));

    context.setParameters({ { "submit", "Submit" } });
    EXPECT_EQ(context.parameter("submit"), "Submit");
    QString missing = context.parameter("recommend_website");
    EXPECT_TRUE(missing.isEmpty());
    // An unknown name gives an empty string that is not null.
    EXPECT_FALSE(missing.isNull());
}

TEST(OnePixelContext, StaysOnePixelAndAnswersSameSize)
{
    OnePixelContext one;
    EXPECT_EQ(one.context(), nullptr);
    one.create(768, 1024, nullptr);
    ASSERT_NE(one.context(), nullptr);
    // The size passed to create is only remembered for isSameSize; the image itself stays one
    // pixel.
    EXPECT_EQ(one.context()->size(), QSize(1, 1));
    EXPECT_EQ(one.context()->bytesPerLine(), 4);

    // The order of the rows matters, because a call with a new size answers false and remembers
    // that size. So 1024x768 is false at first and true when repeated, after which 768x1024 no
    // longer matches.
    struct Case {
        int width, height;
        bool same;
    } cases[] = {
        { 768, 1024, true },
        { 0, 1024, false },
        { 768, 0, false },
        { 1024, 768, false }, // remembered now
        { 1024, 768, true },
        { 768, 1024, false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(one.isSameSize(c.width, c.height), c.same) << c.width << "x" << c.height;

    // Starts with nonzero bytes, so that the transparent fill shows up in this buffer. The buffer
    // has to live until release, since the context draws straight into it.
    unsigned char pixel[4] = { 1, 2, 3, 4 };
    one.create(10, 10, pixel);
    one.context()->fill(Qt::transparent);
    EXPECT_EQ(std::memcmp(pixel, "\0\0\0\0", 4), 0); // draws into the given buffer
    one.release();
    EXPECT_EQ(one.context(), nullptr);
    // 10x10 was the last size created, yet after release it no longer matches.
    EXPECT_FALSE(one.isSameSize(10, 10));
}

TEST(EngineEvents, LayoutsAndDefaults)
{
    EngineKeyEvent key(EngineKeyEvent::KeyDown, 65, 0, 0, 0);
    int32_t words[8];
    // The event is compared as eight raw 32-bit words, so a field that is added, resized or moved
    // fails here. The 65 passed to the constructor must land in word 3.
    static_assert(sizeof(EngineKeyEvent) == sizeof(words));
    std::memcpy(words, &key, sizeof(words));
    const int32_t expected[8] = { 256, 0, 0, 65, 0, 0, 0, 0 };
    EXPECT_EQ(std::memcmp(words, expected, sizeof(words)), 0);

    EngineEventRecord none;
    EXPECT_EQ(none.type, 0);
    EXPECT_EQ(none.timestamp, 0);
    EXPECT_EQ(none.position.x, 0);
    EXPECT_EQ(none.position.y, 0);
    // The default is -1 because 0 is a real button value, as the long press below shows.
    EXPECT_EQ(none.button, -1);
    EXPECT_EQ(none.flags, 0);
    EXPECT_EQ(none.tapCount, 0);

    EngineEventRecord press(EngineEventRecord::LongPress, { 10, 20 }, 0, 1, EngineEventRecord::LongPressFlag);
    EXPECT_EQ(press.type, 32);
    EXPECT_EQ(press.position.x, 10);
    EXPECT_EQ(press.position.y, 20);
    EXPECT_EQ(press.button, 0);
    EXPECT_EQ(press.flags, 16);
    EXPECT_EQ(press.tapCount, 1);
    EXPECT_EQ(press.timestamp, 0);
    // The OR is zero only if both fields are zero.
    EXPECT_EQ(press.reserved1 | press.reserved2, 0);

    EngineEventState state;
    for (int32_t w : state.words)
        EXPECT_EQ(w, 0);
}
