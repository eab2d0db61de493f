#include "tests/browser/pages/PageTestSupport.h"

#include "tests/support/FileBytes.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>

using namespace pagetest;

namespace {

class Pages : public PageTest {
protected:
    // n pages at the end, the last one active, each with history.
    void openPages(int n)
    {
        for (int i = 0; i < n; ++i) {
            ASSERT_TRUE(pages().addNewPageWithUrl(QStringLiteral("http://p%1/").arg(pages().pageCount()), -1, false, 0));
            page(pages().pageCount() - 1)->visit(QStringLiteral("http://p%1/").arg(pages().pageCount() - 1));
        }
    }
};

// Insertion points, refused indexes and new tags.
TEST_F(Pages, AddingPlacesAndTags)
{
    openPages(3);
    log.clear();
    IWebViewAgent* added = pages().addNewPageWithUrl(QStringLiteral("http://seven/"), 7, false, 0);
    ASSERT_TRUE(added);
    EXPECT_EQ(added->index(), 3);
    EXPECT_EQ(pages().currentPage(), added);
    ASSERT_TRUE(lastMessage(QStringLiteral("PageManager.didNewPage")));
    EXPECT_EQ(lastMessage(QStringLiteral("PageManager.didNewPage"))->get<int>(QStringLiteral("index")), 3);
    EXPECT_FALSE(logOf("Addressbar:Addressbar.updateProgress").isEmpty());

    log.clear();
    EXPECT_FALSE(pages().addNewPageWithUrl(QStringLiteral("http://x/"), -2, false, 0));
    EXPECT_EQ(pages().pageCount(), 4);
    EXPECT_FALSE(pages().limitAlert());
    EXPECT_TRUE(log.isEmpty());

    // Without atIndex the command inserts at 0, in the foreground.
    command(QStringLiteral("PageManager.addNewPage"), { { QStringLiteral("url"), QStringLiteral("http://zero/") } });
    EXPECT_EQ(pages().getPageProperty(0)->url(), QStringLiteral("http://zero/"));
    EXPECT_EQ(pages().currentPageIndex(), 0);
    for (int i = 0; i < pages().pageCount(); ++i)
        EXPECT_EQ(pages().getPageProperty(i)->index(), i);

    // Tags 1..5 are taken; close the page of tag 3: until its visit file is
    // gone the tag stays its own, then the next new page gets 3.
    int indexOfTag3 = -1;
    for (int i = 0; i < pages().pageCount(); ++i) {
        if (pages().getPageProperty(i)->tag() == 3)
            indexOfTag3 = i;
    }
    ASSERT_GE(indexOfTag3, 0);
    pages().closePage(indexOfTag3);
    EXPECT_EQ(pages().addNewPageWithUrl(QStringLiteral("http://soon/"), -1, true, 0)->webProperty()->tag(), 6);
    advance(0.5);
    EXPECT_EQ(pages().addNewPageWithUrl(QStringLiteral("http://again/"), -1, true, 0)->webProperty()->tag(), 3);
}

TEST_F(Pages, SixteenthPageShowsOnlyTheLimitAlert)
{
    openPages(PageManager::kMaxPages);
    log.clear();
    loads.clear();
    command(QStringLiteral("Global.addNewPage"));
    EXPECT_EQ(pages().pageCount(), PageManager::kMaxPages);
    ASSERT_TRUE(pages().limitAlert());
    EXPECT_TRUE(pages().limitAlert()->isVisible());
    EXPECT_EQ(pages().limitAlert()->message(), QStringLiteral("TabCountLimitPleaseClose"));
    EXPECT_EQ(pages().limitAlert()->numberOfButtons(), 1);
    EXPECT_TRUE(log.isEmpty()) << log.join(" ").toStdString();
    EXPECT_TRUE(loads.isEmpty());
}

// Closing each of A, B, C with each active: the broadcast index and who is active.
TEST_F(Pages, ClosingTable)
{
    const struct {
        int active, close, newActive;
        const char* activeAfter;
    } cases[] = {
        { 1, 0, 0, "http://p1/" }, { 1, 1, 1, "http://p2/" }, { 1, 2, 1, "http://p1/" },
        { 0, 0, 0, "http://p1/" }, { 0, 1, 0, "http://p0/" }, { 0, 2, 0, "http://p0/" },
        { 2, 0, 1, "http://p2/" }, { 2, 1, 1, "http://p2/" }, { 2, 2, 1, "http://p1/" },
    };
    for (const auto& c : cases) {
        // A, B, C: the start page that closing everything leaves goes too.
        pages().closeAllPages(true);
        openPages(3);
        pages().closePage(0);
        for (int i = 0; i < 3; ++i)
            page(i)->visit(QStringLiteral("http://p%1/").arg(i));
        ASSERT_EQ(urls(), QStringList({ "http://p0/", "http://p1/", "http://p2/" }));
        pages().setActivePage(c.active, false);
        messages.clear();
        pages().closePage(c.close);
        MessagePtr closed = lastMessage(QStringLiteral("PageManager.didClosePage"));
        ASSERT_TRUE(closed);
        EXPECT_EQ(closed->get<int>(QStringLiteral("index")), c.close);
        EXPECT_EQ(closed->get<int>(QStringLiteral("newActiveIndex")), c.newActive) << c.active << " " << c.close;
        ASSERT_TRUE(pages().currentPage());
        EXPECT_EQ(pages().currentPage()->webProperty()->url(), QString::fromLatin1(c.activeAfter)) << c.active << " " << c.close;
        EXPECT_EQ(pages().currentPageIndex(), c.newActive);
        EXPECT_TRUE(pages().currentPage()->active());
        EXPECT_FALSE(pages().currentPage()->webView()->isHidden());
    }
}

TEST_F(Pages, LastPageAndTheCloseAllCommands)
{
    // A lone fresh start page stays.
    pages().openHomePage();
    ASSERT_EQ(pages().pageCount(), 1);
    IWebViewAgent* home = pages().getPage(0);
    EXPECT_TRUE(home->webProperty()->isHomePage());
    EXPECT_FALSE(pages().canClosePage());
    pages().closePage(0);
    EXPECT_EQ(pages().getPage(0), home);

    // A lone page with history closes into a fresh start page.
    page(0)->visit(QStringLiteral("http://a/"));
    pages().closePage(0);
    ASSERT_EQ(pages().pageCount(), 1);
    EXPECT_NE(pages().getPage(0), home);
    EXPECT_TRUE(pages().getPageProperty(0)->isHomePage());

    openPages(4);
    command(QStringLiteral("PageManager.closeAllPages"));
    ASSERT_EQ(pages().pageCount(), 1);
    EXPECT_TRUE(pages().getPageProperty(0)->isHomePage());
    EXPECT_FALSE(pages().canClosePage());

    // closeAllButCurpage from the first page and from the middle.
    for (int activeAt : { 0, 2 }) {
        pages().getPage(0)->webProperty()->setCanGoBack(true);
        openPages(4);
        const QString keep = pages().getPageProperty(activeAt)->url();
        pages().setActivePage(activeAt, false);
        messages.clear();
        command(QStringLiteral("PageManager.closeAllButCurpage"));
        ASSERT_EQ(pages().pageCount(), 1);
        EXPECT_EQ(pages().getPageProperty(0)->url(), keep);
        QList<int> closed;
        for (const MessagePtr& m : messages) {
            if (m->command() == QLatin1String("PageManager.didClosePage"))
                closed.push_back(m->get<int>(QStringLiteral("index")));
        }
        const QList<int> expected = activeAt == 0 ? QList<int>({ 1, 1, 1, 1 }) : QList<int>({ 0, 0, 1, 1 });
        EXPECT_EQ(closed, expected) << activeAt;
    }
}

// The visit file, byte for byte; flips within 0.5 s write once.
TEST_F(Pages, VisitFiles)
{
    IWebViewAgent* a = pages().addNewPageWithUrl(QStringLiteral("http://a.example/x"), -1, false, 0);
    a->webProperty()->setTitle(QString::fromUtf8("T\xc3\xa9"));
    advance(0.5);
    const QString path = tmp(QStringLiteral("LastPages/1.link"));
    EXPECT_EQ(testsupport::readBytes(path), QByteArray("http://a.example/x\r\nT\xc3\xa9\r\n0\r\n1\r\n0"));

    IWebViewAgent* b = pages().addNewPageWithUrl(QStringLiteral("http://b.example/"), -1, true, 0);
    advance(0.5);
    ASSERT_TRUE(QFile::remove(path));
    // Two flips of the active page within 0.5 s: one write, final values.
    pages().setActivePage(1, false);
    advance(0.2);
    EXPECT_FALSE(QFile::exists(path));
    pages().setActivePage(0, false);
    advance(0.3);
    EXPECT_EQ(testsupport::readBytes(path), QByteArray("http://a.example/x\r\nT\xc3\xa9\r\n0\r\n1\r\n0"));
    EXPECT_EQ(testsupport::readBytes(tmp(QStringLiteral("LastPages/2.link"))), QByteArray("http://b.example/\r\n\r\n1\r\n0\r\n0"));

    // A page without an address writes nothing.
    IWebViewAgent* empty = pages().addNewPageWithUrl(QString(), -1, false, 0);
    EXPECT_FALSE(empty->saveVisitInfo());
    advance(1);
    EXPECT_FALSE(QFile::exists(tmp(QStringLiteral("LastPages/3.link"))));

    // Closing removes the file 0.5 s later.
    pages().closePage(1);
    advance(0.5);
    EXPECT_FALSE(QFile::exists(tmp(QStringLiteral("LastPages/2.link"))));
    (void)b;
}

class Restore : public Pages {
protected:
    void writeVisit(int tag, const QByteArray& bytes)
    {
        QDir().mkpath(tmp(QStringLiteral("LastPages")));
        ASSERT_TRUE(testsupport::writeBytes(tmp(QStringLiteral("LastPages/%1.link").arg(tag)), bytes));
    }
    void relaunch()
    {
        stopBus();
        loads.clear();
        log.clear();
        ISettingAgent::resetFirstLaunch();
        startBus();
    }
};

TEST_F(Restore, SavedPagesComeBackInOrderAndLoadWhenShown)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("hasLaunched"));
    ui::UserDefaults::standard().setBool(true, QStringLiteral("StartupOpenPage"));
    // Tags listed against their saved order; a short file and a folder are skipped.
    writeVisit(7, "http://zero/\r\nZero\r\n0\r\n0\r\n0");
    writeVisit(2, "http://one/\r\nOne\r\n1\r\n1\r\n0");
    writeVisit(5, "http://two/\r\nTwo\r\n2\r\n0\r\n0");
    writeVisit(9, "http://short/\r\nShort\r\n3\r\n0");
    QDir().mkpath(tmp(QStringLiteral("LastPages/4.link")));
    QDir().mkpath(tmp(QStringLiteral("PageThumbnail")));
    ASSERT_TRUE(testsupport::writeBytes(tmp(QStringLiteral("PageThumbnail/5.png")), QByteArray("png")));

    ASSERT_TRUE(pages().restoreLastPages());
    EXPECT_EQ(urls(), QStringList({ "http://zero/", "http://one/", "http://two/" }));
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_EQ(loads, QStringList({ "2 http://one/" }));
    EXPECT_EQ(pages().getPageProperty(0)->title(), QStringLiteral("Zero"));
    EXPECT_EQ(pages().getPageProperty(0)->tag(), 7);
    EXPECT_TRUE(pages().getPage(2)->hasAlreadyCapture());
    EXPECT_FALSE(pages().getPage(0)->hasAlreadyCapture());
    EXPECT_FALSE(pages().isRestoreLoading());
    EXPECT_EQ(logOf("Toolbar:Toolbar.updateStatus").size(), 3);
    EXPECT_TRUE(logOf("ShowNewPageTips").isEmpty());

    pages().setActivePage(2, false);
    EXPECT_EQ(loads, QStringList({ "2 http://one/", "5 http://two/" }));

    // Teardown keeps the files (restoring is on) and opens no start page,
    // so tag 1's saved thumbnail survives.
    ASSERT_TRUE(testsupport::writeBytes(tmp(QStringLiteral("PageThumbnail/1.png")), QByteArray("one")));
    advance(0.5);
    relaunch();
    EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("PageThumbnail/1.png"))));
    EXPECT_TRUE(QFile::exists(tmp(QStringLiteral("LastPages/7.link"))));
    ASSERT_TRUE(pages().restoreLastPages());
    EXPECT_EQ(urls(), QStringList({ "http://zero/", "http://one/", "http://two/" }));
    EXPECT_EQ(pages().currentPageIndex(), 2);
}

// The user leaves a page and closes another just before quitting, inside
// the 0.5 s the files wait: the next launch shows what they left.
TEST_F(Restore, WhatChangedJustBeforeTheQuitComesBack)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("hasLaunched"));
    ui::UserDefaults::standard().setBool(true, QStringLiteral("StartupOpenPage"));
    openPages(3);
    advance(0.5);
    ASSERT_TRUE(QFile::exists(tmp(QStringLiteral("LastPages/2.link"))));
    page(0)->visit(QStringLiteral("http://later/"));
    page(0)->didFinishLoad();
    pages().closePage(1);
    advance(0.2);
    relaunch();
    EXPECT_EQ(testsupport::readBytes(tmp(QStringLiteral("LastPages/1.link"))), QByteArray("http://later/\r\n\r\n0\r\n0\r\n0"));
    EXPECT_FALSE(QFile::exists(tmp(QStringLiteral("LastPages/2.link"))));
    ASSERT_TRUE(pages().restoreLastPages());
    EXPECT_EQ(urls(), QStringList({ "http://later/", "http://p2/" }));
}

TEST_F(Restore, SwitchedOffOrFirstLaunchStartsClean)
{
    for (bool firstLaunch : { true, false }) {
        ui::UserDefaults::standard().setBool(!firstLaunch, QStringLiteral("hasLaunched"));
        ui::UserDefaults::standard().setBool(firstLaunch, QStringLiteral("StartupOpenPage"));
        relaunch();
        writeVisit(1, "http://saved/\r\nSaved\r\n0\r\n1\r\n0");
        EXPECT_FALSE(pages().restoreLastPages());
        EXPECT_FALSE(QDir(tmp(QStringLiteral("LastPages"))).exists());
        pages().openHomePage();
        EXPECT_EQ(urls(), QStringList({ "ext:lp:lp_navi" }));
    }
}

// Only a shown page saves a thumbnail: the first whole-screen render after
// a load writes it, read back from the file once the page is inactive.
TEST_F(Pages, Thumbnails)
{
    IWebViewAgent* shown = pages().addNewPageWithUrl(QStringLiteral("http://a/"), -1, false, 0);
    IWebViewAgent* hidden = pages().addNewPageWithUrl(QStringLiteral("http://b/"), -1, true, 0);
    hidden->didFinishLoad();
    hidden->didEndWholeScreenRender();
    PageFileWriter::instance().flush();
    EXPECT_FALSE(QFile::exists(hidden->getThumbFileName()));

    shown->didFinishLoad();
    EXPECT_FALSE(QFile::exists(shown->getThumbFileName()));
    shown->didEndWholeScreenRender();
    PageFileWriter::instance().flush();
    ASSERT_TRUE(QFile::exists(shown->getThumbFileName()));
    EXPECT_EQ(shown->getThumbFileName(), tmp(QStringLiteral("PageThumbnail/1.png")));
    EXPECT_TRUE(testsupport::readBytes(shown->getThumbFileName()).startsWith("\x89PNG"));
    ASSERT_TRUE(QFile::remove(shown->getThumbFileName()));
    // Taken already: a second render writes nothing.
    shown->didEndWholeScreenRender();
    PageFileWriter::instance().flush();
    EXPECT_FALSE(QFile::exists(shown->getThumbFileName()));

    shown->didFinishLoad();
    pages().setActivePage(1, false); // becoming inactive saves it
    PageFileWriter::instance().flush();
    auto image = pages().getPageThumbnail(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), shown->webView()->bounds().size());
    EXPECT_FALSE(pages().getPageThumbnail(5));

    // A new page under a fresh tag drops an old file of that tag.
    pages().closePage(0);
    advance(0.5);
    IWebViewAgent* again = pages().addNewPageWithUrl(QStringLiteral("http://c/"), -1, true, 0);
    EXPECT_EQ(again->webProperty()->tag(), 1);
    EXPECT_FALSE(QFile::exists(again->getThumbFileName()));
}

TEST_F(Pages, EngineSwitchAndOpenUrl)
{
    command(QStringLiteral("PageManager.openUrl"), { { QStringLiteral("url"), QStringLiteral("http://first/") } });
    EXPECT_EQ(urls(), QStringList({ "http://first/" }));
    command(QStringLiteral("PageManager.openUrl"), { { QStringLiteral("url"), QStringLiteral("http://second/") } });
    EXPECT_EQ(urls(), QStringList({ "http://second/" }));
    pages().addNewPageWithUrl(QStringLiteral("http://last/"), -1, true, 0);

    command(QStringLiteral("PageManager.openUrl"), { { QStringLiteral("url"), QStringLiteral("ext:v:UIWebView") } });
    EXPECT_EQ(ui::UserDefaults::standard().stringForKey(QStringLiteral("webViewEngine")), QStringLiteral("UIWebView"));
    ASSERT_EQ(pages().pageCount(), 3);
    EXPECT_EQ(pages().currentPageIndex(), 1);
    EXPECT_EQ(pages().currentPage()->viewType(), 0);
    EXPECT_EQ(pages().getPageProperty(1)->url(), PageManager::homePageUrl());
    EXPECT_TRUE(pages().getPageProperty(1)->isHomePage());
    EXPECT_EQ(pages().getPage(0)->viewType(), 1);

    // A command without a known hash is ignored.
    command(QStringLiteral("PageManager.noSuchThing"));
    EXPECT_EQ(pages().pageCount(), 3);
}

TEST(HomePageUrl, Forms)
{
    const QString home = PageManager::homePageUrl();
    ASSERT_TRUE(home.startsWith(QLatin1String("file:///")));
    QString localhost = home;
    localhost.replace(QLatin1String("file:///"), QLatin1String("file://localhost/"));
    EXPECT_TRUE(PageManager::isHomePageUrl(QStringLiteral("ext:lp:lp_navi")));
    EXPECT_TRUE(PageManager::isHomePageUrl(home));
    EXPECT_TRUE(PageManager::isHomePageUrl(localhost));
    EXPECT_FALSE(PageManager::isHomePageUrl(home + QStringLiteral("x")));
    EXPECT_FALSE(PageManager::isHomePageUrl(QStringLiteral("http://a/")));
    EXPECT_FALSE(PageManager::isHomePageUrl(QString()));
}

} // namespace

namespace {

QImage filled(QRgb colour)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// Pictures wait on the writer (here until asked for): a newer one of the same
// file replaces a waiting one, and removing or reading one file settles only
// that file, so it never waits for another file's picture to be encoded.
TEST(PageFileWriter, WaitingPicturesAreReplacedAndSettledPerFile)
{
    testsupport::TempDir dir;
    const QString first = QString::fromStdString(dir.file("1.png")), second = QString::fromStdString(dir.file("2.png"));
    PageFileWriter& writer = PageFileWriter::instance();
    writer.setImageDelay(std::chrono::hours(1));

    writer.writeImage(first, filled(0xFFFF0000u));
    writer.writeImage(second, filled(0xFF00FF00u));
    writer.writeImage(first, filled(0xFF0000FFu));
    writer.settle(first);
    EXPECT_EQ(QImage(first).pixel(3, 3), 0xFF0000FFu);
    EXPECT_FALSE(QFile::exists(second));

    // A removal drops the file's waiting picture and leaves the other's waiting.
    writer.writeImage(first, filled(0xFFFF0000u));
    EXPECT_TRUE(writer.removeFile(first));
    EXPECT_FALSE(QFile::exists(second));
    writer.flush();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(QImage(second).pixel(3, 3), 0xFF00FF00u);

    // A visit file queued behind a waiting picture, removed before it ran.
    writer.writeImage(second, filled(0xFF0000FFu));
    writer.writeFile(first, "visit");
    EXPECT_TRUE(writer.removeFile(first));
    writer.flush();
    EXPECT_FALSE(QFile::exists(first));
    EXPECT_EQ(QImage(second).pixel(3, 3), 0xFF0000FFu);
    writer.setImageDelay(PageFileWriter::kImageDelay);
}

} // namespace
