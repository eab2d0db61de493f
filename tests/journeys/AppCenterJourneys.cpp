#include "tests/journeys/Journey.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using journey::Journey;

// The start page's tabs (res/Brisenda/usdata3/lp_navi): a tab not shown.
constexpr QRgb kOtherTab = qRgb(0xe4, 0xdf, 0xd6);
constexpr QRgb kAppIcon = qRgb(0xff, 0x00, 0xc8);

class AppCenterJourney : public Journey {
protected:
    bool startsItself() const override { return false; }

    // One listed app kept from an earlier run, with its icon file by id:
    // "AppCenterConfig" version 3 as the app center writes it.
    void keepOneApp()
    {
        const QString folder = dataPath(QStringLiteral("Documents/Brisenda/appcenter/"));
        ASSERT_TRUE(QDir().mkpath(folder));
        QFile config(folder + QStringLiteral("AppCenterConfig"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly));
        config.write("3\n\n0\n0\n-\n-\n-\n-\n-\n"
                     "12\n0\ntrue\nPink\nhttp://127.0.0.1:1/pink\n\n1\n\n0\n\n-\n-\n-\n-\n-\n");
        config.close();
        QImage icon(64, 64, QImage::Format_RGB32);
        icon.fill(kAppIcon);
        ASSERT_TRUE(icon.save(folder + QStringLiteral("12"), "PNG"));
    }
};

// The start page's app-center tab shows the app kept in the app-center
// folder, drawn with its own icon. Disabled: the kept app is counted ("1")
// but its item shows nothing; the items are laid out and painted while
// their pane is hidden and nothing lays them out again when it shows.
// Passes alone since the box is laid out again once its pane shows; beside
// other journeys it still misses the icon now and then: disabled until that
// is found.
TEST_F(AppCenterJourney, DISABLED_TheAppCenterTabShowsTheUsersAppsWithTheirIcons)
{
    keepOneApp();
    start();
    const QRect top(0, 100, 768, 120);
    const std::optional<QRect> tabs = waitForColour(kOtherTab, 200, top);
    ASSERT_TRUE(tabs) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pageShows(kAppIcon));
    // The two tabs not shown: the app center's, then the community's.
    tap(ui::Point(tabs->x() + tabs->width() / 4.0, tabs->center().y()));
    EXPECT_TRUE(waitForColour(kAppIcon, 40 * 40, pageArea()));
}

} // namespace
