// The menus as a tab shows them: a real engine page from the loopback peer,
// the tab view's handling of the window commands and the browser's menus
// behind its menu host.
#include "port/contextmenu/WindowContextMenu.h"
#include "tests/webview/view/TabViewTestSupport.h"

#include "browser/menus/BrowserMenuHost.h"
#include "browser/menus/VqContextMenuController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/PhotoLibrary.h"
#include "platform/ui/controls/TableView.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "webview/view/IWebViewMenuHost.h"

#include <QDir>
#include <QMouseEvent>
#include <QWebFrame>

using namespace tabtest;

namespace {

// Keeps both kinds of open request in one list, with a word in front for the kind, so a single
// comparison checks the kind, the address, the order and the number of calls.
class OpenRequests : public RecordingDelegate {
public:
    void requestOpenInBackground(VqWebView&, const QString& url) override { opened << QStringLiteral("background ") + url; }
    void requestOpenInNewWindow(VqWebView&, const QString& url) override { opened << QStringLiteral("new ") + url; }
    QStringList opened;
};

class MenuTab : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        platform::Clock::useTestClock();
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        ui::GestureDispatcher::install();
        // The slot for the menu host is shared beyond this fixture. The host that was there is
        // kept so that TearDown can put it back before this fixture's own host is destroyed.
        previousHost = WebViewMenuHost::set(&host);
        album = QString::fromStdString(scratch.file("album"));
        ASSERT_TRUE(QDir().mkpath(album));
        ui::PhotoLibrary::shared().setFolder(album);
        ASSERT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath("menus"))) << server.error();
        window = ui::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        driver = std::make_unique<ui::InputDriver>(*window);
        view = makeView();
        // The fixture keeps only a plain pointer in view; the reference that holds the tab is the
        // last entry of views, which is why that entry goes into the window.
        window->addSubview(views.back());
        view->setDelegate(&requests);
        ASSERT_TRUE(load());
    }
    void TearDown() override
    {
        // The menu is dropped first, and the clock then runs for a second while the window, the
        // tab and the driver still exist, so work that is still timed has something to run
        // against.
        VqContextMenuController::sharedController().clear();
        driver->wait(1);
        for (auto& v : views)
            v->removeFromSuperview();
        views.clear();
        driver.reset();
        window = nullptr;
        WebViewMenuHost::set(previousHost);
        ui::PhotoLibrary::shared().setFolder(QString());
        setBundlePath(QString());
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // Loads the fixture page in the tab and returns the engine's own success flag. The flag
    // finished only says that the load has ended, so a failed load ends the wait as well and comes
    // back as false.
    bool load()
    {
        CWebView* engineWindow = view->coreWebView();
        const QUrl url(QString::fromStdString(server.url("/page.html")));
        bool ok = false;
        porttest::onEngine([&] {
            bool finished = false;
            // Connected before the load starts, so that the finish signal cannot be missed.
            auto connection = QObject::connect(engineWindow->page(), &QWebPage::loadFinished, [&](bool success) {
                finished = true;
                ok = success;
            });
            engineWindow->page()->mainFrame()->load(url);
            porttest::serveEngineUntil([&] { return finished; });
            // The slot writes to finished, which lives in this block, and to ok. The connection
            // has to go before the block ends, or a later load would write through dead
            // references.
            QObject::disconnect(connection);
            engineWindow->notifyViewState(1);
        });
        settle();
        return ok;
    }
    // Three rounds of settling and 0.2 s of driver time, 0.6 s in all. Taking turns lets work that
    // one side starts for the other be picked up in a later round, which one long wait would not
    // do.
    void wait()
    {
        for (int i = 0; i < 3; ++i) {
            settle();
            driver->wait(0.2);
        }
    }
    // The engine's long press at a page point; the tab shows its menu.
    ui::ActionSheet* longPress(const QPoint& at)
    {
        CWebView* engineWindow = view->coreWebView();
        porttest::onEngine([&] { engineWindow->contextMenu().openContextMenu(at); });
        wait();
        // The sheet is read from the shared controller, since opening the menu on the engine side
        // returns nothing here. A sheet that exists but is hidden also gives null, so callers need
        // to test only the pointer.
        ui::ActionSheet* sheet = VqContextMenuController::sharedController().menu();
        return sheet && sheet->isVisible() ? sheet : nullptr;
    }
    // Finds the button by its title, so the tests do not depend on the order of the buttons. The
    // first match is tapped; a title that is not there records a failure but lets the test run on.
    void tapButton(ui::ActionSheet& sheet, const char16_t* title)
    {
        for (int i = 0; i < sheet.numberOfButtons(); ++i) {
            if (sheet.buttonTitleAtIndex(i) == QString::fromUtf16(title)) {
                ui::Button* button = sheet.buttonAtIndex(i);
                // Converting to a null view gives window coordinates, which the driver's tap
                // needs.
                driver->tap(button->convertPointToView(button->bounds().center(), nullptr));
                wait();
                return;
            }
        }
        ADD_FAILURE() << "no button " << QString::fromUtf16(title).toStdString();
    }
    ui::TableView* findTable(ui::View* v)
    {
        if (auto* table = dynamic_cast<ui::TableView*>(v))
            return table;
        for (const auto& sub : v->subviews()) {
            if (ui::TableView* table = findTable(sub.get()))
                return table;
        }
        return nullptr;
    }
    std::string url(const std::string& path) const { return server.url(path); }

    testsupport::TempDir scratch;
    testsupport::HttpPeer server;
    BrowserMenuHost host;
    // Not owned, only remembered between SetUp and TearDown.
    IWebViewMenuHost* previousHost = nullptr;
    OpenRequests requests;
    QString album;
    ui::RefPtr<ui::Window> window;
    std::unique_ptr<ui::InputDriver> driver;
    VqWebView* view = nullptr;
};

} // namespace

TEST_F(MenuTab, TheLinkSheetOpensTheLinkInABackgroundOrANewPage)
{
    const QString link = QString::fromStdString(url("/next.html"));
    ui::ActionSheet* sheet = longPress(QPoint(20, 20));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), link);
    tapButton(*sheet, u"后台打开");
    // A new long press at the same point fetches the sheet again; the pointer from the first press
    // is not used once its button has been tapped.
    sheet = longPress(QPoint(20, 20));
    ASSERT_TRUE(sheet);
    tapButton(*sheet, u"新窗口打开");
    EXPECT_EQ(requests.opened, (QStringList { QStringLiteral("background ") + link, QStringLiteral("new ") + link }));
}

TEST_F(MenuTab, SavingTheImageAddsAFileToTheAlbum)
{
    ui::ActionSheet* sheet = longPress(QPoint(200, 400));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->title(), QString::fromStdString(url("/large.png")));
    // The album must be empty before the tap, otherwise the single file counted afterwards would
    // not prove that this tap saved it.
    EXPECT_TRUE(QDir(album).entryList(QDir::Files).isEmpty());
    tapButton(*sheet, u"保存到相册");
    EXPECT_EQ(QDir(album).entryList(QDir::Files).size(), 1);
}

TEST_F(MenuTab, TheSelectListsChoiceChangesThePage)
{
    CWebView* engineWindow = view->coreWebView();
    // Sends a press and a release straight to the page inside one engine call, past the window's
    // touch handling. The release names the left button as the one that changed but none as still
    // held. The wait stays outside the engine call.
    auto click = [&](const QPoint& at) {
        porttest::onEngine([&] {
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            engineWindow->page()->event(&press);
            engineWindow->page()->event(&release);
        });
        wait();
    };
    click(QPoint(20, 115));
    // The list opens as a table somewhere in the window's view tree, so the search starts at the
    // window and not at the tab.
    ui::TableView* table = findTable(window.get());
    ASSERT_TRUE(table);
    ASSERT_EQ(table->numberOfRowsInSection(0), 3);
    // Row 2 is the last of the three rows checked just above; without that check the rectangle
    // could belong to no row.
    driver->tap(table->convertPointToView(table->rectForRowAtIndexPath(ui::IndexPath { 0, 2 }).center(), nullptr));
    wait();
    // The title is read back from the engine's document, so this covers the whole way from the
    // tapped row to the page and not only the popover.
    EXPECT_EQ(porttest::evaluate(engineWindow, QStringLiteral("document.title")), QStringLiteral("chose pear"));
    EXPECT_FALSE(findTable(window.get())) << "the popover closed";
}
