#include "tests/journeys/Journey.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/support/ServicesPeer.h"

namespace {

using journey::Journey;
using journey::Picture;

// The start page's tabs (res/Brisenda/usdata3/lp_navi): a tab not shown.
constexpr QRgb kOtherTab = qRgb(0xe4, 0xdf, 0xd6);
constexpr QRgb kAppIcon = qRgb(0xff, 0x00, 0xc8);
// The app-center pane's buttons.
constexpr QRgb kPaneButton = qRgb(0xd8, 0xe0, 0xc8);
// The mark of a deletable app in manage mode.
constexpr QRgb kDeleteMark = qRgb(0xc0, 0x57, 0x4a);
// The add link of the app center's web page (tests/fixtures/journeys/appcenter-web.html).
constexpr QRgb kAddLink = qRgb(0x30, 0x50, 0xc0);
// The icon the app center's server sends with the added app.
constexpr QRgb kAddedIcon = qRgb(0x20, 0xb0, 0xf0);
const ui::Point kHome(130, 78);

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

    // The start page's tabs or buttons of a colour, once two of them are
    // drawn whole: the first line of the area, from the top, that the colour
    // crosses in exactly two runs at least `width` wide (text edges near the
    // colour make only short runs); each run then `height` tall from there.
    std::optional<std::pair<QRect, QRect>> twoRuns(QRgb colour, const QRect& area, int height, int width)
    {
        std::optional<std::pair<QRect, QRect>> found;
        waitFor([&] {
            const Picture now = picture();
            for (int y = area.top(); y + height <= area.bottom(); ++y) {
                QList<QRect> runs;
                int start = -1;
                for (int x = area.left(); x <= area.right() + 1; ++x) {
                    const bool inside = x <= area.right() && now.fractionNear(QRect(x, y, 1, 1), colour) == 1;
                    if (inside && start < 0)
                        start = x;
                    if (!inside && start >= 0) {
                        if (x - start >= width)
                            runs << QRect(start, y, x - start, height);
                        start = -1;
                    }
                }
                if (runs.size() == 2) {
                    found = std::make_pair(runs[0], runs[1]);
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    // The start page's two tabs not shown, the app center's and the
    // community's. (The slots' light frames below come near their colour.)
    struct OtherTabs {
        QRect appCenter;
        QRect community;
    };
    std::optional<OtherTabs> otherTabs()
    {
        const auto runs = twoRuns(kOtherTab, QRect(0, 100, 768, 120), 36, 40);
        return runs ? std::optional<OtherTabs>(OtherTabs { runs->first, runs->second }) : std::nullopt;
    }

    // Taps the app-center tab; the box of the kept app's icon once shown.
    std::optional<QRect> showAppCenter(const OtherTabs& tabs)
    {
        tap(tabs.appCenter);
        return waitForColour(kAppIcon, 40 * 40, pageArea());
    }
};

// Each run starts the browser in a process of its own and ends as the user
// quits; the runs share the data root, which the test's own process judges.
// The maker's app-center host is the services peer, by its name.
class AppCenterRestart : public AppCenterJourney {
protected:
    // Every byte, NULs too, as one character each.
    static QString latin1(const QByteArray& bytes) { return QString::fromLatin1(bytes.constData(), bytes.size()); }

    static QByteArray iconBytes() { return pngOf(kAddedIcon); }

    // The app center's web page, and its server's answer to the app the
    // page's link adds: status 1 with the app, its icon as bytes.
    void serveTheAppCenter()
    {
        QFile page(QStringLiteral(BRISENDA_SOURCE_DIR "/tests/fixtures/journeys/appcenter-web.html"));
        ASSERT_TRUE(page.open(QIODevice::ReadOnly));
        const QJsonObject pageReply { { "headers", QJsonArray { QJsonArray { "Content-Type", "text/html; charset=utf-8" } } },
            { "body", QString::fromLatin1(page.readAll()) } };
        const QJsonObject app { { "app_id", 34 }, { "type", 1 }, { "delete", true }, { "name", "Lime Notes" },
            { "url", "http://lime.brisenda.net/notes" }, { "icon_type", 1 }, { "icon", latin1(iconBytes()) } };
        const QJsonObject appReply { { "appstore", QJsonObject { { "status", 1 }, { "items", QJsonArray { app } } } } };
        const QJsonObject routes { { "/appstore/AppCenter/index", QJsonArray { pageReply } }, { "/appstore/add", QJsonArray { appReply } } };
        ASSERT_TRUE(m_services.start()) << m_services.error();
        ASSERT_TRUE(m_services.setScript(QJsonDocument(QJsonObject { { "routes", routes } }).toJson().toStdString()));
        serveNamedHostsFrom(m_services.port());
    }

    // The first request the services peer saw for the path; empty when none.
    QJsonObject servicesRequest(const QString& path)
    {
        for (const std::string& line : m_services.requests()) {
            const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (entry.value("path").toString() == path)
                return entry;
        }
        return QJsonObject();
    }

    // "+" under the app box: the app center's web page, asked for by a form
    // post of the ids of the apps the box holds; the post as the peer saw it.
    QJsonObject openTheAppCenterPage(const OtherTabs& tabs)
    {
        const QString page = QStringLiteral("/appstore/AppCenter/index");
        // The pane's "+" and "..." under the tabs (whose colour is near theirs).
        const auto buttons = twoRuns(kPaneButton, QRect(0, tabs.appCenter.bottom() + 40, 768, 500), 30, 30);
        EXPECT_TRUE(buttons);
        if (!buttons)
            return QJsonObject();
        tap(buttons->first);
        EXPECT_TRUE(waitFor([&] { return !servicesRequest(page).isEmpty(); })) << servicesLog();
        const QJsonObject post = servicesRequest(page);
        EXPECT_EQ(post.value("method").toString(), QStringLiteral("POST"));
        EXPECT_TRUE(post.value("headers").toArray().contains(QJsonArray { "Content-Type", "application/x-www-form-urlencoded" }));
        return post;
    }

    std::string servicesLog() const
    {
        std::string all;
        for (const std::string& line : m_services.requests())
            all += line.substr(0, 300) + "\n";
        return all;
    }

    QByteArray config() const
    {
        QFile file(dataPath(QStringLiteral("Documents/Brisenda/appcenter/AppCenterConfig")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::ServicesPeer m_services;
};

// The app added from the app center's web page: its record as the app
// center keeps it, version 3, after the server's answer named it.
const QByteArray kAddedConfig("3\n\n0\n0\n-\n-\n-\n-\n-\n"
                              "34\n1\ntrue\nLime Notes\nhttp://lime.brisenda.net/notes\n\n1\n\n0\n"
                              "http://app.brisenda.net/appstore/add\n-\n-\n-\n-\n-\n");

// "+" in the app center leads to its web page; the page's link adds an app,
// which the server names and gives its icon; the box shows it. Quit and
// start again: the app is still there with its icon, and its file holds it.
TEST_F(AppCenterRestart, AnAddedAppSurvivesARestart)
{
    if (!inQuittingChild()) {
        expectTheChildQuits(1);
        EXPECT_EQ(config(), kAddedConfig);
        QFile icon(dataPath(QStringLiteral("Documents/Brisenda/appcenter/34")));
        ASSERT_TRUE(icon.open(QIODevice::ReadOnly)) << "the icon's file, named by the app's id";
        EXPECT_EQ(icon.readAll(), iconBytes());
        icon.close();
        expectTheChildQuits(2);
        EXPECT_EQ(config(), kAddedConfig);
        return;
    }
    serveTheAppCenter();
    start();
    const std::optional<OtherTabs> tabs = otherTabs();
    ASSERT_TRUE(tabs) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(tabs->appCenter);
    if (childRun() == 2) {
        EXPECT_TRUE(waitForColour(kAddedIcon, 40 * 40, pageArea())) << "the app kept from the first run, with its icon";
        EXPECT_EQ(openTheAppCenterPage(*tabs).value("body").toString(), QStringLiteral("as=34")) << "the kept app's id";
        quit();
    }
    EXPECT_EQ(openTheAppCenterPage(*tabs).value("body").toString(), QStringLiteral("as=")) << "no app yet";
    const std::optional<QRect> add = waitForColour(kAddLink, 5000);
    ASSERT_TRUE(add) << "the app center's web page; the services peer saw: " << servicesLog();
    tap(*add);
    ASSERT_TRUE(waitFor([&] { return !servicesRequest(QStringLiteral("/appstore/add")).isEmpty(); }));
    const QJsonObject request = servicesRequest(QStringLiteral("/appstore/add"));
    EXPECT_EQ(request.value("method").toString(), QStringLiteral("POST"));
    EXPECT_EQ(request.value("reqappstore").toObject().value("app_id").toString(), QStringLiteral("34"));
    // Home shows the start page again; its Apps tab, where it was.
    tap(kHome);
    ASSERT_TRUE(otherTabs());
    tap(tabs->appCenter);
    EXPECT_TRUE(waitForColour(kAddedIcon, 40 * 40, pageArea())) << "the added app with the server's icon";
    EXPECT_TRUE(waitFor([&] { return config() == kAddedConfig; }));
    quit();
}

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
    // The pane's two buttons under the box, "+" and then "..." (manage).
    const auto buttons = twoRuns(kPaneButton, QRect(0, icon->bottom(), 768, 300), 30, 30);
    ASSERT_TRUE(buttons);
    tap(buttons->second);
    pass(0.5);
    // The app's centre asks nothing: only its corner does.
    tap(ui::Point(icon->center().x() + 12, icon->center().y() + 12));
    pass(0.5);
    EXPECT_FALSE(textBox(QStringLiteral("是")));
    const std::optional<QRect> mark = waitForColour(kDeleteMark, 100, QRect(0, 100, 768, 400));
    ASSERT_TRUE(mark);
    tap(*mark);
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
    // Its heading, drawn dark at the top of a white page (the start page's
    // own is off-white).
    EXPECT_TRUE(waitFor([&] {
        const Picture now = picture();
        return now.fractionNear(QRect(0, 300, 768, 500), qRgb(0xff, 0xff, 0xff), 4) > 0.99
            && !now.boxOf(qRgb(0x33, 0x33, 0x33), 24, QRect(0, 100, 400, 100)).isEmpty();
    }));
}

} // namespace
