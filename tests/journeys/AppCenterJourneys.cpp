#include "tests/journeys/Journey.h"

#include <QDir>
#include <QFile>
#include <QImage>

namespace {

using journey::Journey;
using journey::Picture;

// The start page's tabs (res/Brisenda/usdata3/lp_navi): a tab not shown.
constexpr QRgb kOtherTab = qRgb(0xe4, 0xdf, 0xd6);
constexpr QRgb kAppIcon = qRgb(0xff, 0x00, 0xc8);
// The engine's colour of a link not visited yet.
constexpr QRgb kLink = qRgb(0x00, 0x00, 0xee);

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

    // The start page's two tabs not shown, the app center's and the
    // community's, once both are drawn whole: each a run of the tab colour
    // across a line above their captions.
    struct OtherTabs {
        QRect appCenter;
        QRect community;
    };
    std::optional<OtherTabs> otherTabs()
    {
        std::optional<OtherTabs> found;
        waitFor([&] {
            const Picture now = picture();
            const QRect box = now.boxOf(kOtherTab, 24, QRect(0, 100, 768, 120));
            if (box.height() < 20)
                return false;
            const int y = box.top() + 4;
            QList<QRect> runs;
            for (int x = box.left(); x <= box.right(); ++x) {
                if (now.fractionNear(QRect(x, y, 1, 1), kOtherTab) < 1)
                    continue;
                if (!runs.isEmpty() && runs.last().right() >= x - 1)
                    runs.last().setRight(x);
                else
                    runs << QRect(x, box.top(), 1, box.height());
            }
            if (runs.size() != 2 || runs[0].width() < 40 || runs[1].width() < 40)
                return false;
            found = OtherTabs { runs[0], runs[1] };
            return true;
        });
        return found;
    }

    // Taps the app-center tab; the box of the kept app's icon once shown.
    std::optional<QRect> showAppCenter(const OtherTabs& tabs)
    {
        tap(tabs.appCenter);
        return waitForColour(kAppIcon, 40 * 40, pageArea());
    }
};

// The start page's app-center tab shows the app kept in the app-center
// folder, drawn with its own icon.
TEST_F(AppCenterJourney, TheAppCenterTabShowsTheUsersAppsWithTheirIcons)
{
    keepOneApp();
    start();
    const std::optional<OtherTabs> tabs = otherTabs();
    ASSERT_TRUE(tabs) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pageShows(kAppIcon));
    EXPECT_TRUE(showAppCenter(*tabs));
}

// In manage mode a tap on the app's corner asks; "是" deletes the app from
// the box and from the kept file, which keeps the listed app's id out.
TEST_F(AppCenterJourney, InManageModeTheCornerAsksAndDeletesTheApp)
{
    keepOneApp();
    start();
    const std::optional<OtherTabs> tabs = otherTabs();
    ASSERT_TRUE(tabs) << visibleTexts().join(QLatin1Char('|')).toStdString();
    const std::optional<QRect> icon = showAppCenter(*tabs);
    ASSERT_TRUE(icon);
    // The pane's two links under the box, "+" and then "..." (manage).
    const std::optional<QRect> links = waitForColour(kLink, 4, QRect(0, icon->bottom(), 768, 300));
    ASSERT_TRUE(links);
    tap(ui::Point(links->right() - 1, links->center().y()));
    pass(0.5);
    // The app's centre asks nothing: only its corner does.
    tap(ui::Point(icon->center().x() + 12, icon->center().y() + 12));
    pass(0.5);
    EXPECT_FALSE(textBox(QStringLiteral("是")));
    tap(ui::Point(icon->x() + 6, icon->y() + 6));
    const std::optional<QRect> yes = waitForText(QStringLiteral("是"));
    ASSERT_TRUE(yes) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(textBox(QStringLiteral("是否删除“Pink”？")));
    tap(*yes);
    EXPECT_TRUE(waitFor([&] { return picture().boxOf(kAppIcon, 24, pageArea()).isEmpty(); }));
    const QString config = dataPath(QStringLiteral("Documents/Brisenda/appcenter/AppCenterConfig"));
    EXPECT_TRUE(waitFor([&] {
        QFile file(config);
        return file.open(QIODevice::ReadOnly) && file.readAll() == QByteArray("3\n12;\n0\n0\n-\n-\n-\n-\n-\n");
    }));
    EXPECT_FALSE(QFile::exists(dataPath(QStringLiteral("Documents/Brisenda/appcenter/12")))) << "its icon file goes with it";
}

// The community tab opens the community page in place of the start page
// (online: no "ut" value says otherwise).
TEST_F(AppCenterJourney, TheCommunityTabOpensTheCommunityPage)
{
    start();
    const std::optional<OtherTabs> tabs = otherTabs();
    ASSERT_TRUE(tabs) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(tabs->community);
    EXPECT_TRUE(waitFor([&] {
        const Picture now = picture();
        return now.boxOf(kOtherTab, 24, QRect(0, 100, 768, 120)).isEmpty() && now.fractionNear(QRect(0, 300, 768, 500), qRgb(0xff, 0xff, 0xff), 4) > 0.99;
    }));
    // Its title: "Community", drawn dark on the page's top.
    EXPECT_GT(picture().distinctColours(QRect(0, 100, 400, 100)), 2);
}

} // namespace
