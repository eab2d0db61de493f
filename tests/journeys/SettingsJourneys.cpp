#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include "platform/ui/Button.h"
#include "platform/ui/controls/Switch.h"

namespace {

using journey::Journey;
using namespace journey::colours;

class SettingsJourney : public Journey {
protected:
    // The link's box, once the page with that marker colour shows.
    QRect linkOf(QRgb page)
    {
        EXPECT_TRUE(waitForColour(page, 4000));
        const std::optional<QRect> box = waitForColour(kYellow, 2000);
        EXPECT_TRUE(box);
        return box.value_or(QRect());
    }
    bool underlined(const QRect& link) { return !picture().boxOf(kBlue, 40, link.adjusted(-4, -4, 4, 12)).isEmpty(); }
    // The toolbar's settings button (the gear), as the user finds it on the bar.
    QRect settingsButton()
    {
        ui::View* button = findView([&](ui::View& v) {
            return dynamic_cast<ui::Button*>(&v) && v.tag() == 104 && windowRect(v).top() < 120;
        });
        return button ? windowRect(*button) : QRect();
    }
    // The switch on the row that shows the text.
    QRect switchBeside(const QRect& text)
    {
        ui::View* control = findView([&](ui::View& v) {
            const QRect r = windowRect(v);
            return dynamic_cast<ui::Switch*>(&v) && QRect(0, 0, 768, 1024).contains(r) && r.top() <= text.center().y()
                && r.bottom() >= text.center().y();
        });
        return control ? windowRect(*control) : QRect();
    }
};

TEST_F(SettingsJourney, LinkUnderlinesTurnedOnReachTheOpenTabAndANewOne)
{
    openAddress(url("/journeys/underline1.html"));
    const QRect link = linkOf(kGrey);
    ASSERT_FALSE(link.isEmpty());
    ASSERT_FALSE(underlined(link));

    const QRect gear = settingsButton();
    ASSERT_FALSE(gear.isEmpty());
    tap(gear);
    const std::optional<QRect> more = waitForText(QStringLiteral("Settings"));
    ASSERT_TRUE(more);
    tap(*more);
    const std::optional<QRect> row = waitForText(QStringLiteral("Underline links"));
    ASSERT_TRUE(row);
    const QRect control = switchBeside(*row);
    ASSERT_FALSE(control.isEmpty());
    tap(control);
    const std::optional<QRect> done = waitForText(QStringLiteral("Done"));
    ASSERT_TRUE(done);
    tap(*done);
    ASSERT_TRUE(settle());

    // The open tab's page now underlines its link.
    EXPECT_TRUE(waitFor([&] { return underlined(link); }));
    // And so does the page of a tab opened afterwards, from the tab bar's "+".
    tap(ui::Point(745, 38));
    ASSERT_TRUE(settle());
    openAddress(url("/journeys/underline2.html"));
    const QRect second = linkOf(kTeal);
    ASSERT_FALSE(second.isEmpty());
    EXPECT_TRUE(waitFor([&] { return underlined(second); }));
}

} // namespace
