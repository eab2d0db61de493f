/*
 * Checks the small copy and search bubble through its geometry, its delegate calls and the pixels
 * it draws. The fixture puts the bubble at (100, 100) on a white root view, and drawn() cuts its
 * frame out of the screen image, so pixel coordinates in the tests are the bubble's own. Colours
 * are compared with the plain background or with the bubble's body instead of fixed values.
 */
#include "tests/browser/menus/MenuTestSupport.h"

#include "browser/menus/FreelyCopyMenuView.h"

#include <QStringList>

namespace {

class Recorder : public FreeCopyMenuDelegate {
public:
    void onFreeCopyMenuClicked(int tag) override { tags.push_back(tag); }
    std::vector<int> tags;
};

class FreeCopyMenu : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        // Gives the pixel tests a plain background to compare with; they read it at the screen's
        // corner, away from the bubble.
        root->setBackgroundColor(ui::whiteColor());
        bubble = platform::makeRef<FreelyCopyMenuView>();
        bubble->setFrame(ui::Rect(100, 100, 122, 56));
        root->addSubview(bubble);
    }
    // The bubble alone, as drawn on screen.
    QImage drawn()
    {
        return screen().copy(100, 100, 122, 56);
    }
    platform::RefPtr<FreelyCopyMenuView> bubble;
};

} // namespace

TEST_F(FreeCopyMenu, ButtonsReachTheDelegateWithTheirTags)
{
    EXPECT_EQ(FreelyCopyMenuView::size(), ui::Size(122, 56));
    EXPECT_EQ(bubble->bounds().size(), ui::Size(122, 56));
    const struct {
        int tag;
        const char16_t* title;
        ui::Rect frame;
    } buttons[] = { { 101, u"复制", ui::Rect(6, 12, 50, 31) }, { 100, u"搜索", ui::Rect(66, 12, 50, 31) } };
    for (const auto& b : buttons) {
        ui::Button* button = bubble->buttonWithTag(b.tag);
        ASSERT_TRUE(button);
        EXPECT_EQ(button->titleForState(ui::ControlStateNormal), QString::fromUtf16(b.title));
        EXPECT_EQ(button->frame(), b.frame);
        EXPECT_TRUE(button->backgroundImageForState(ui::ControlStateHighlighted));
    }

    tapOn(*bubble->buttonWithTag(101)); // without a delegate: nothing
    Recorder recorder;
    bubble->setMenuDelegate(&recorder);
    tapOn(*bubble->buttonWithTag(101));
    tapOn(*bubble->buttonWithTag(100));
    EXPECT_EQ(recorder.tags, (std::vector<int> { 101, 100 }));
    // The recorder is a local and ends before the fixture's bubble does, so its address is
    // withdrawn here.
    bubble->setMenuDelegate(nullptr);
}

// The arrow is found in the pixels: opaque at its tip, clear on the other edge.
TEST_F(FreeCopyMenu, ArrowFollowsTheDirectionButtonsStay)
{
    ASSERT_EQ(screen().width(), 768) << "one pixel per point";
    const ui::Rect copyFrame = bubble->buttonWithTag(101)->frame();
    // The arrow area is centred: (122 - 16) / 2 = 53. It reaches one point above the bubble when
    // up, and to 46 + 12 = 58, two below the 56 point height, when down.
    const struct {
        bool up;
        int tipY;
        int otherY;
        ui::Rect area;
    } cases[] = { { true, 1, 54, ui::Rect(53, -1, 16, 12) }, { false, 54, 1, ui::Rect(53, 46, 16, 12) } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.up);
        bubble->setDirectionUp(c.up);
        EXPECT_EQ(bubble->arrowRect(bubble->bounds()), c.area);
        const QImage image = drawn();
        EXPECT_NE(image.pixel(61, c.tipY), screen().pixel(0, 0)) << "the arrow's tip";
        EXPECT_EQ(image.pixel(61, c.otherY), screen().pixel(0, 0)) << "no arrow on the other edge";
        // Column 48 lies left of the arrow's 53 to 69 span, so at the tip's height only background
        // should show there.
        EXPECT_EQ(image.pixel(48, c.tipY), screen().pixel(0, 0)) << "the arrow is 16 wide about the middle";
        EXPECT_EQ(bubble->buttonWithTag(101)->frame(), copyFrame);
    }
}

TEST_F(FreeCopyMenu, DividerLines)
{
    // Black at 45 % over the bubble at 60.5, white at 10 % at 61.5.
    bubble->buttonWithTag(101)->setHidden(true);
    bubble->buttonWithTag(100)->setHidden(true);
    const QImage image = drawn();
    const QColor body = image.pixelColor(40, 28);
    const QColor dark = image.pixelColor(60, 28);
    const QColor light = image.pixelColor(61, 28);
    EXPECT_LT(dark.lightness(), body.lightness());
    EXPECT_GT(light.lightness(), body.lightness());
    // Row 12 is above the lines' upper end, so the divider's column must match the body there.
    EXPECT_EQ(image.pixelColor(60, 12), image.pixelColor(40, 12)) << "the lines run from 16.5 to 39.5";
}
