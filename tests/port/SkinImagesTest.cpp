/*
 * Tests that commands carrying images replace the built-in images in their slots, and that the
 * page is repainted only when something changed. sendImages() sends one payload and counts the
 * whole-page invalidations the fake image log recorded for it; width() then reads a slot back on
 * the engine thread. Images are told apart by width alone, so the tests give neighbouring slots
 * different widths.
 */
#include "tests/port/PortTestSupport.h"

#include "engine/style/BuiltinImageStore.h"
#include "port/window/SkinImageCommands.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

QImage solid(int width, QColor colour = Qt::red)
{
    QImage image(width, 2, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

class SkinImages_ : public PortTest {
protected:
    // Sends the command with the images and answers how many whole-page
    // invalidations the window's picture made.
    size_t sendImages(CWebView* window, uint32_t type, std::vector<QImage> images)
    {
        // The engine's own repaints of the loaded page reach the picture too:
        // let them pass before counting.
        onEngine([] {
            for (int i = 0; i < 5; ++i)
                QCoreApplication::processEvents();
        });
        {
            // The inner block gives the lock up before the command is sent; holding it while
            // waiting could block engine work that logs under the same mutex.
            std::lock_guard<std::mutex> lock(log.mutex);
            log.invalidated.clear();
        }
        auto* payload = new SkinImages { std::move(images) };
        EXPECT_TRUE(EngineCommandQueue::instance().sendSync(command(window, type, payload)));
        std::lock_guard<std::mutex> lock(log.mutex);
        return log.invalidated.size();
    }
    int width(int slot)
    {
        // A null image has width 0, so -1 can only mean that the read did not run.
        int w = -1;
        onEngine([&] { w = BuiltinImageStore::instance().image(slot).width(); });
        return w;
    }

    // Must be declared before the two members below, which refer to it. Members are destroyed in
    // reverse order, so the scoped registration also ends before the factory goes.
    FakeImageFactory factory;
    FakeImageLog& log = factory.log;
    ScopedImageFactory scoped { &factory };
};

TEST_F(SkinImages_, EachCommandReplacesItsSlotsAndRepaintsThePage)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<body style='height:500px'>x</body>"));

    EXPECT_EQ(sendImages(window, 95, { solid(4), solid(5), solid(6), solid(7) }), 1u);
    // Ties payload order to slot numbers: the radio button, 4 wide, must be slot 3, and the
    // following slots take 5, 6 and 7.
    for (int slot = BuiltinImageStore::RadioButton; slot <= BuiltinImageStore::CheckBoxSelected; ++slot)
        EXPECT_EQ(width(slot), slot + 1);
    // The same four again change nothing: no repaint.
    EXPECT_EQ(sendImages(window, 95, { solid(4), solid(5), solid(6), solid(7) }), 0u);
    // A payload of the wrong size changes nothing.
    EXPECT_EQ(sendImages(window, 95, { solid(40) }), 0u);
    // Would be 40 if the short payload had been applied in part.
    EXPECT_EQ(width(BuiltinImageStore::RadioButton), 4);

    EXPECT_EQ(sendImages(window, 69, { solid(8), solid(9) }), 1u);
    EXPECT_EQ(width(BuiltinImageStore::SelectionHandleStart), 8);
    EXPECT_EQ(width(BuiltinImageStore::SelectionHandleEnd), 9);
    EXPECT_EQ(sendImages(window, 96, { solid(10), solid(11) }), 1u);
    EXPECT_EQ(width(BuiltinImageStore::MagnifierCompanion), 11);
    EXPECT_EQ(sendImages(window, 97, { solid(12) }), 1u);
    EXPECT_EQ(width(BuiltinImageStore::Locator), 12);

    std::vector<QImage> content;
    // The width gives the position in the payload: 116 below means the default icon is the image
    // at index 16.
    for (int i = 0; i < BuiltinImageStore::contentImageCount; ++i)
        content.push_back(solid(100 + i, Qt::green));
    EXPECT_EQ(sendImages(window, 70, content), 1u);
    EXPECT_EQ(width(BuiltinImageStore::ImagePlaceholder), 100);
    EXPECT_EQ(width(BuiltinImageStore::AppItemDefaultIcon), 116);
    // These are the same QImage objects as before, while the repeated send of command 95 built new
    // ones with equal pixels; both must count as unchanged.
    EXPECT_EQ(sendImages(window, 70, content), 0u);
}

TEST_F(SkinImages_, WithoutAWindowTheImagesStillChange)
{
    // With a null window there is no page to repaint, so only the stored image is checked.
    auto* payload = new SkinImages { { solid(21) } };
    EXPECT_TRUE(EngineCommandQueue::instance().sendSync(command(nullptr, 97, payload)));
    EXPECT_EQ(width(BuiltinImageStore::Locator), 21);
}

} // namespace
