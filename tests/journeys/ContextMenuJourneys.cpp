#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include <QDir>

#include "platform/ui/controls/Pasteboard.h"

namespace {

using journey::Journey;
using namespace journey::colours;

class LongPressJourney : public Journey {
protected:
    void SetUp() override
    {
        Journey::SetUp();
        openAddress(url("/journeys/menus.html"));
    }
    QStringList pictures() { return QDir(dataPath("Pictures")).entryList(QDir::Files); }
};

TEST_F(LongPressJourney, OnALinkOpenInNewWindowShowsItsPageInASecondTab)
{
    const std::optional<QRect> link = waitForColour(kBlue, 2000);
    ASSERT_TRUE(link);
    longPress(centreOf(*link));
    // The sheet: the link's address as its title, then its buttons in the menu's order.
    const std::optional<QRect> newWindow = waitForText(QStringLiteral("新窗口打开"));
    ASSERT_TRUE(newWindow);
    const QStringList texts = visibleTexts();
    const int title = int(texts.indexOf(url("/journeys/target.html")));
    ASSERT_GE(title, 0) << texts.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(texts.mid(title + 1, 4), (QStringList { QStringLiteral("后台打开"), QStringLiteral("新窗口打开"), QStringLiteral("自由复制"),
                                                      QStringLiteral("查看属性") }));
    // It stands beside the pressed point, over the page.
    EXPECT_GT(newWindow->top(), 100);
    tap(*newWindow);
    EXPECT_TRUE(waitForRequest("/journeys/target.html"));
    EXPECT_TRUE(waitFor([&] { return pageShows(kPurple); }));
    // Two tabs now: the first page's and the link's.
    EXPECT_TRUE(waitForText(QStringLiteral("Target")));
    EXPECT_TRUE(textBox(QStringLiteral("Menus")));
}

TEST_F(LongPressJourney, OnAnImageSaveToAlbumWritesAPictureFile)
{
    const QImage fixture(QStringLiteral(BRISENDA_SOURCE_DIR "/tests/fixtures/webview/picture.png"));
    ASSERT_FALSE(fixture.isNull());
    // The image's top right quarter, as the page shows it (away from its diagonal).
    const std::optional<QRect> quarter = waitForColour(fixture.pixel(100, 10), 400);
    ASSERT_TRUE(quarter);
    longPress(centreOf(*quarter));
    const std::optional<QRect> save = waitForText(QStringLiteral("保存到相册"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(textBox(QStringLiteral("查看原图")));
    ASSERT_TRUE(pictures().isEmpty());
    tap(*save);
    EXPECT_TRUE(waitForText(QStringLiteral("保存成功")));
    ASSERT_EQ(pictures().size(), 1);
    const QImage saved(dataPath("Pictures/") + pictures().front());
    EXPECT_EQ(saved.size(), fixture.size());
    EXPECT_EQ(saved.pixel(10, 10), fixture.pixel(10, 10));
}

// A long press on plain text starts free copy with the word under the finger;
// the copy bubble's button puts the word on the pasteboard.
using FreeCopyJourney = Journey;

TEST_F(FreeCopyJourney, ALongPressOnTextSelectsAWordAndCopyPutsItOnThePasteboard)
{
    openAddress(url("/journeys/text.html"));
    const std::optional<QRect> words = waitForColour(kBlue, 200);
    ASSERT_TRUE(words);
    // Inside the first word, "Copyable".
    longPress(ui::Point(words->left() + words->height(), words->center().y()));
    const std::optional<QRect> copy = waitForText(QStringLiteral("复制"));
    ASSERT_TRUE(copy);
    EXPECT_TRUE(textBox(QStringLiteral("搜索")));
    tap(*copy);
    EXPECT_TRUE(waitFor([] { return ui::Pasteboard::generalPasteboard().string() == QLatin1String("Copyable"); }))
        << ui::Pasteboard::generalPasteboard().string().toStdString();
}

} // namespace
