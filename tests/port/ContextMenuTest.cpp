#include "port/contextmenu/WindowContextMenu.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/contextmenu/ContextMenuVq.h"
#include "port/save/PageSaveCommands.h"
#include "port/save/PageSaver.h"
#include "port/window/PortEngineCommands.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QBuffer>
#include <QWebSettings>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

// Reduces a menu to its tags in order, so a comparison also catches items that are present but
// misplaced.
std::vector<int> tags(const std::vector<ContextMenuItemCopy>& items)
{
    std::vector<int> out;
    for (const ContextMenuItemCopy& i : items)
        out.push_back(i.tag);
    return out;
}

// Puts the image in the address itself, so the page can show it without a server and its pixel
// size is known exactly.
QString pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The context-menu view: what the menu's save and view items sent it.
class MenuView : public IThreadCmdHandler {
public:
    MenuView()
    {
        // The view is registered as a handler before it is announced as the menu's view, and the
        // destructor undoes the two in reverse order.
        ShellThread::instance().registerHandler(this);
        CoreThreadContext::instance().setContextMenuView(this);
    }
    ~MenuView() override
    {
        CoreThreadContext::instance().setContextMenuView(nullptr);
        ShellThread::instance().unregisterHandler(this);
    }
    bool handle(ShellCommand* record) override
    {
        // Tests read the list while records may still come in, so they take this same lock.
        // Records of other types are accepted too but leave no trace; for a saved image the
        // encoded bytes stay empty.
        std::lock_guard<std::mutex> lock(mutex);
        if (record->type == wcmd::SaveImage) {
            auto* save = record->payloadAs<SaveImageRecord>();
            seen.push_back({ record->type, save->url, save->image.size() });
        } else if (record->type == wcmd::ImageViewerStep) {
            auto* view = record->payloadAs<ImageStepRecord>();
            seen.push_back({ record->type, view->url, view->image.size(), view->encoded });
        }
        return true;
    }
    struct Seen {
        int id;
        QString url;
        QSize size;
        QByteArray encoded;
    };
    std::mutex mutex;
    std::vector<Seen> seen;
};

class ContextMenu : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        wrapper.watch([this](ShellCommand& record) {
            if (record.type == wcmd::ContextMenu) {
                std::lock_guard<std::mutex> lock(mutex);
                menus.push_back(record.payloadAs<ContextMenuRecord>()->items);
            }
        });
    }
    void TearDown() override
    {
        // The watcher captures this fixture, so it is removed before the base class takes the rest
        // down.
        wrapper.watch(nullptr);
        PortTest::TearDown();
    }
    std::vector<ContextMenuItemCopy> pressAt(CWebView* window, const QPoint& at)
    {
        {
            // The lock is dropped before the press because the watcher takes it to store the new
            // menu. Clearing first means that a press which posts nothing returns an empty list
            // instead of the previous menu.
            std::lock_guard<std::mutex> lock(mutex);
            menus.clear();
        }
        onEngine([&] { window->contextMenu().openContextMenu(at); });
        settle();
        std::lock_guard<std::mutex> lock(mutex);
        return menus.empty() ? std::vector<ContextMenuItemCopy> {} : menus.back();
    }
    // A window showing a page the peer serves from the menus fixtures, whose
    // settings `prepare` may change first; the whole load is waited for.
    CWebView* openServed(const std::string& path, const std::function<void(QWebSettings&)>& prepare = nullptr)
    {
        if (!server.running())
            EXPECT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath("menus"))) << server.error();
        CWebView* window = open();
        onEngine([&] {
            // Settings are changed before the load starts, since the page must already obey them
            // when it meets its first image.
            if (prepare)
                prepare(*window->page()->settings());
            bool finished = false;
            // Connected before the load so that a quick finish is not missed, and disconnected
            // afterwards because the lambda refers to a local flag.
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl(QString::fromStdString(server.url(path))));
            // This runs on the engine thread itself, so the wait has to keep serving the engine's
            // work or the load could not finish.
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
        return window;
    }
    std::mutex mutex;
    std::vector<std::vector<ContextMenuItemCopy>> menus;
    testsupport::TempDir scratch;
    testsupport::HttpPeer server;
};

} // namespace

TEST(ContextMenuItems, PopulationByWhatLiesUnderTheFinger)
{
    using Hit = ContextMenuVq::Hit;
    auto link = [](const char* address, const char* page = "http://a.test/") {
        Hit h;
        h.linkAddress = QString::fromLatin1(address);
        h.pageAddress = QString::fromLatin1(page);
        return h;
    };
    auto image = [](const char* linkAddress, const char* page = "http://a.test/") {
        Hit h;
        h.imageAddress = QStringLiteral("http://a.test/i.png");
        h.linkAddress = QString::fromLatin1(linkAddress);
        h.pageAddress = QString::fromLatin1(page);
        return h;
    };
    Hit editable;
    editable.editable = true;
    // The expected tags show what each condition takes away. On the navigation page a link loses
    // 105, 204 and 223, leaving 1, 218 and 101. An image inside a web link gains 1 and 218, while
    // a javascript link adds nothing. An empty list means no menu items at all.
    struct Case {
        const char* name;
        Hit hit;
        std::vector<int> expected;
    } cases[] = {
        { "web link", link("http://b.test/"), { 1, 218, 105, 101, 204, 223 } },
        { "capital EXT link", link("EXT:thing"), { 1, 218, 105, 101, 204, 223 } },
        { "mailto link", link("mailto:x@y.test"), {} },
        { "link on the navigation page", link("http://b.test/", "ext:lp:lp_navi"), { 1, 218, 101 } },
        { "image on the navigation page", image("", "ext:lp:lp_navi"), {} },
        { "image in a javascript link", image("javascript:void(0)"), { 211, 209, 204, 222 } },
        { "image in a link", image("http://b.test/"), { 211, 209, 1, 218, 204, 222 } },
        { "editable", editable, { 100, 225, 220 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tags(ContextMenuVq::populate(c.hit, 0, nullptr)), c.expected);
    }
    // The shell's count adds 213, and 226 when it is not 1.
    EXPECT_EQ(tags(ContextMenuVq::populate(editable, 2, nullptr)), (std::vector<int> { 100, 213, 226, 225, 220 }));
    EXPECT_EQ(tags(ContextMenuVq::populate(editable, 1, nullptr)), (std::vector<int> { 100, 213, 225, 220 }));
    // View image needs a loaded image at least 50 pixels wide.
    for (int width : { 49, 50 }) {
        // The image counts as loaded in both passes, so the width alone decides. At 49 the first
        // item is still in the menu but disabled; at 50 it is enabled.
        Hit h = image("");
        h.imageLoaded = true;
        h.imageNaturalWidth = width;
        const auto items = ContextMenuVq::populate(h, 0, nullptr);
        EXPECT_EQ(items[0].enabled, width >= 50 ? 1 : 0) << width;
    }
}

TEST_F(ContextMenu, ALongPressPostsCopiesAndRunsOnlyItsOwnItems)
{
    MenuView view;
    CWebView* window = open();
    // Without a margin the image fills the rows from 0 to 40, so the press at y = 10 hits it and
    // the one at y = 48 lands on the link beneath.
    ASSERT_TRUE(load(window, QStringLiteral("<body style='margin:0'><img id=i src='%1' style='display:block'>"
                                            "<a href='http://b.test/next' style='display:block'>next page</a></body>").arg(pngOf(60, 40))));
    const auto imageMenu = pressAt(window, QPoint(10, 10));
    EXPECT_EQ(tags(imageMenu), (std::vector<int> { 211, 209, 204, 222 }));
    ASSERT_FALSE(imageMenu.empty());
    EXPECT_EQ(imageMenu[0].enabled, 1);

    // 230 is a shell button the menu never holds: nothing happens.
    post(window, 58, 230);
    post(window, 58, 209);
    post(window, 58, 211);
    settle();
    // Two records are expected from three posts. They come in the order posted, 209 giving the
    // save and 211 the viewer step.
    ASSERT_TRUE(waitOnMain([&] { std::lock_guard<std::mutex> lock(view.mutex); return view.seen.size() == 2; }));
    EXPECT_EQ(view.seen[0].id, int(wcmd::SaveImage));
    EXPECT_EQ(view.seen[0].size, QSize(60, 40));
    EXPECT_TRUE(view.seen[0].url.startsWith(QLatin1String("data:image/png")));
    EXPECT_EQ(view.seen[1].id, int(wcmd::ImageViewerStep));

    const auto linkMenu = pressAt(window, QPoint(10, 48));
    EXPECT_EQ(tags(linkMenu), (std::vector<int> { 1, 218, 105, 101, 204, 223 }));
    ASSERT_EQ(linkMenu.size(), 6u);
    // The last item, 223, carries the link's address and then its text.
    EXPECT_EQ(linkMenu[5].data, (std::vector<QString> { QStringLiteral("http://b.test/next"), QStringLiteral("next page") }));
    // The image items went with the old menu.
    post(window, 58, 209);
    settle();
    std::lock_guard<std::mutex> lock(view.mutex);
    EXPECT_EQ(view.seen.size(), 2u);
}

// "View image" hands the viewer the bytes the page received for the image.
TEST_F(ContextMenu, ViewImageCarriesTheServedBytes)
{
    MenuView view;
    CWebView* window = openServed("/page.html");
    // Under the finger: the large image (below the link, the small image and the list).
    const auto menu = pressAt(window, QPoint(200, 400));
    ASSERT_EQ(tags(menu), (std::vector<int> { 211, 209, 204, 222 }));
    post(window, 58, 211);
    settle();
    ASSERT_TRUE(waitOnMain([&] { std::lock_guard<std::mutex> lock(view.mutex); return view.seen.size() == 1; }));
    // Declared after the view, so the lock is released before the view and its mutex are
    // destroyed.
    std::lock_guard<std::mutex> lock(view.mutex);
    EXPECT_EQ(view.seen[0].id, int(wcmd::ImageViewerStep));
    EXPECT_TRUE(view.seen[0].url.endsWith(QLatin1String("/large.png")));
    EXPECT_EQ(view.seen[0].size, QSize(1200, 1600));
    const QByteArray served = testsupport::readBytes(QString::fromStdString(testsupport::fixturePath("menus/large.png")));
    // Without this check an unreadable fixture would match an empty record and the comparison
    // would prove nothing.
    ASSERT_FALSE(served.isEmpty());
    EXPECT_EQ(view.seen[0].encoded, served);

    // The image save writes the same bytes.
    SaveImageFileRecord save { QString::fromStdString(scratch.path()), QStringLiteral("saved.png"), false };
    // The record lives on this stack and is merely lent, so the command is sent synchronously; its
    // result can be read as soon as the call returns.
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, 25, save)));
    EXPECT_TRUE(save.result);
    EXPECT_EQ(testsupport::readBytes(QString::fromStdString(scratch.file("saved.png"))), served);
}

// With images off, "view image" fetches the image the page left unloaded.
TEST_F(ContextMenu, ViewImageFetchesAnImageThePageDidNotLoad)
{
    MenuView view;
    CWebView* window = openServed("/unloaded.html", [](QWebSettings& settings) {
        settings.setAttribute(QWebSettings::AutoLoadImages, false);
    });
    auto imageRequests = [&] {
        int n = 0;
        for (const std::string& line : server.requests())
            n += line.find("/large.png") != std::string::npos;
        return n;
    };
    // Zero requests here show that the page really left the image out, so the single one counted
    // at the end comes from the menu item.
    EXPECT_EQ(imageRequests(), 0);
    const auto menu = pressAt(window, QPoint(100, 100));
    ASSERT_EQ(tags(menu), (std::vector<int> { 211, 209, 204, 222 }));
    post(window, 58, 211);
    settle();
    // The fetch goes on without the menu waiting; its bytes join the page's resources.
    const QString address = QString::fromStdString(server.url("/large.png"));
    QByteArray kept;
    onEngine([&] {
        serveEngineUntil([&] {
            // Empty bytes mean the fetch has not ended yet. The engine thread keeps serving while
            // it polls, which lets the reply come in.
            kept = window->contextMenu().encodedImageFor(address);
            return !kept.isEmpty();
        });
    });
    EXPECT_EQ(kept, testsupport::readBytes(QString::fromStdString(testsupport::fixturePath("menus/large.png"))));
    EXPECT_EQ(imageRequests(), 1);
    // Nothing to fetch: no address, or a window without a document.
    bool empty = true, blank = true;
    onEngine([&] { empty = PageSaver(*window->page()).requestImageResource(QString()); });
    EXPECT_FALSE(empty);
    CWebView* fresh = open();
    onEngine([&] { blank = PageSaver(*fresh->page()).requestImageResource(QStringLiteral("a.png")); });
    EXPECT_FALSE(blank);
}

TEST_F(ContextMenu, TheFreeCopyMenuSizeIsKept)
{
    CWebView* window = open();
    // Posting does not wait for the command, so the payload is allocated on the heap instead of
    // being lent from the stack.
    EngineCommandQueue::instance().post(command(window, 104, new MenuSizeRecord { 122, 56 }));
    settle();
    QSize kept;
    onEngine([&] { kept = CWebView::freeCopyMenuSize(); });
    EXPECT_EQ(kept, QSize(122, 56));
    // The size is held per class, not per window, so it is reset here to keep it from reaching
    // later tests.
    onEngine([] { CWebView::setFreeCopyMenuSize(QSize()); });
}
