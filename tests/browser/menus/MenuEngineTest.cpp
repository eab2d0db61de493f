#include "port/contextmenu/WindowContextMenu.h"
#include "tests/port/PortTestSupport.h"
#include "tests/browser/menus/QuietNaviDelegate.h"

#include "browser/menus/BrowserMenuHost.h"
#include "browser/menus/VqContextMenuController.h"
#include "browser/menus/VqImageViewer.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/thread/CoreThreadContext.h"
#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/TableView.h"
#include "port/popup/PopupMenuCommands.h"
#include "tests/support/FileBytes.h"
#include "tests/support/PeerProcess.h"

#include <QMouseEvent>
#include <QStringList>

using namespace porttest;

namespace {

// The tab view's part, as the menus see it: each call noted; view and save
// image send the engine the menu's item as the tab would (58).
class TabStandIn : public QuietNaviDelegate {
public:
    void onContextMenuEditNavi(const QString& type, const QString&, const QString&, int) override { calls << type; }
    void onContextMenuViewProperty() override { calls << QStringLiteral("property"); }
    // Needs window to be set, which the fixture does once its page window is open. The item's tag
    // travels as the second number, 209 for saving and 211 for viewing.
    void onContextMenuSaveImage() override { post(window, 58, 209); }
    void onContextMenuViewImage() override { post(window, 58, 211); }
    void openUrlInBackgroundWindow(const QString& url) override { calls << QStringLiteral("background ") + url; }
    void openUrlInNewWindow(const QString& url) override { calls << QStringLiteral("new ") + url; }
    CWebView* window = nullptr;
    QStringList calls;
};

// The context-menu view: where the engine sends 70 and 103.
class MenuView : public IThreadCmdHandler {
public:
    // Registering makes this object able to receive shell commands; setting it as the context-menu
    // view makes it their target. The destructor undoes both in the opposite order, so nothing is
    // addressed to it once it is no longer registered.
    MenuView()
    {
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
        if (record->type == wcmd::ImageViewerStep)
            viewed.push_back(*record->payloadAs<ImageStepRecord>());
        else if (record->type == wcmd::SaveImage)
            saved.push_back(record->payloadAs<SaveImageRecord>()->image.size());
        return true;
    }
    std::vector<ImageStepRecord> viewed;
    std::vector<QSize> saved;
};

class MenuEngine : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        platform::Clock::useTestClock();
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        ui::GestureDispatcher::install();
        screen = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        screen->makeKeyAndVisible();
        root = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        screen->addSubview(root);
        driver = std::make_unique<ui::InputDriver>(*screen);
        // Keeps a copy of each menu and popup record; the tests read these lists after settling.
        wrapper.watch([this](ShellCommand& record) {
            if (record.type == wcmd::ContextMenu)
                menus.push_back(*record.payloadAs<ContextMenuRecord>());
            else if (record.type == wcmd::PopupMenu)
                popups.push_back(*record.payloadAs<PopupMenuRecord>());
        });
        // Must be running before the page is loaded below, since the page's address comes from it.
        // On failure the server's own error text is shown.
        ASSERT_TRUE(server.start(scratch.file("log.json"), testsupport::fixturePath("menus"))) << server.error();
        window = open();
        tab.window = window;
        VqContextMenuController::sharedController().setDelegate(&tab);
        // The load is started and awaited on the engine's side: serveEngineUntil keeps serving the
        // engine until the signal sets finished. The connection is cut afterwards because its
        // lambda refers to a local of this block.
        onEngine([&] {
            window->page()->setViewportSize(QSize(768, 1024));
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl(QString::fromStdString(server.url("/page.html"))));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
    }
    void TearDown() override
    {
        // The watcher goes first, as it writes into this fixture's lists. The controller is then
        // emptied and given a second to finish before the driver, root and window it was showing
        // in are released; the clock is put back after them.
        wrapper.watch(nullptr);
        VqContextMenuController::sharedController().clear();
        VqContextMenuController::sharedController().setDelegate(nullptr);
        driver->wait(1);
        driver.reset();
        root = nullptr;
        screen = nullptr;
        setBundlePath(QString());
        platform::Clock::useRealClock();
        PortTest::TearDown();
    }
    // A long press in the page: the engine's menu, shown as the tab shows it.
    ui::ActionSheet& longPress(const QPoint& at)
    {
        menus.clear();
        onEngine([&] { window->contextMenu().openContextMenu(at); });
        settle();
        // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a
        // value. With no record the call below falls back to an empty one.
        EXPECT_EQ(menus.size(), 1u);
        host.showContextMenuAtPoint(ui::Point(at), menus.empty() ? ContextMenuRecord() : menus.back(), root.get(), false);
        driver->wait(0.5);
        return *VqContextMenuController::sharedController().menu();
    }
    // Finds the button by its text, since the engine decides which items the menu holds and so at
    // which index a title ends up. Returns after the first match; a title that is not there fails
    // the test without any tap.
    void tapButton(ui::ActionSheet& sheet, const char16_t* title)
    {
        for (int i = 0; i < sheet.numberOfButtons(); ++i) {
            if (sheet.buttonTitleAtIndex(i) == QString::fromUtf16(title)) {
                ui::Button* button = sheet.buttonAtIndex(i);
                driver->tap(button->convertPointToView(button->bounds().center(), nullptr));
                driver->wait(0.5);
                return;
            }
        }
        ADD_FAILURE() << "no button " << QString::fromUtf16(title).toStdString();
    }
    void settleAll()
    {
        // A choice can take several hops, from the tap to a command for the engine and then to an
        // answer for the view. Each round lets commands through and then gives the interface time
        // to act on them.
        for (int i = 0; i < 3; ++i) {
            settle();
            driver->wait(0.1);
        }
    }
    std::string url(const std::string& path) const { return server.url(path); }

    testsupport::TempDir scratch;
    testsupport::HttpPeer server;
    CWebView* window = nullptr;
    TabStandIn tab;
    BrowserMenuHost host;
    std::vector<ContextMenuRecord> menus;
    std::vector<PopupMenuRecord> popups;
    platform::RefPtr<ui::Window> screen;
    platform::RefPtr<ui::View> root;
    std::unique_ptr<ui::InputDriver> driver;
};

} // namespace

TEST_F(MenuEngine, ALinkSheetTitledWithItsAddressOpensIt)
{
    ui::ActionSheet& sheet = longPress(QPoint(20, 20));
    const QString link = QString::fromStdString(url("/next.html"));
    EXPECT_EQ(sheet.title(), link);
    tapButton(sheet, u"后台打开");
    // The first tap used up its sheet, so the second choice needs a new long press on the same
    // link.
    ui::ActionSheet& again = longPress(QPoint(20, 20));
    tapButton(again, u"新窗口打开");
    EXPECT_EQ(tab.calls, (QStringList { QStringLiteral("background ") + link, QStringLiteral("new ") + link }));
}

// The engine's image (decoded and as served) reaches the viewer; saving asks
// the engine for the album copy and keeps the viewer open.
TEST_F(MenuEngine, TheLargeImageInTheViewer)
{
    // Must exist before the tap, as it is where the engine's image and saved copy arrive.
    MenuView view;
    VqImageViewer viewer(root.get(), nullptr);
    ui::ActionSheet& sheet = longPress(QPoint(200, 400));
    EXPECT_EQ(sheet.title(), QString::fromStdString(url("/large.png")));
    tapButton(sheet, u"查看原图");
    settleAll();
    ASSERT_EQ(view.viewed.size(), 1u);
    const ImageStepRecord& step = view.viewed[0];
    // The encoded bytes must equal the fixture file exactly, so they are the image as served and
    // not a new encoding of the decoded one.
    EXPECT_EQ(step.encoded, testsupport::readBytes(QString::fromStdString(testsupport::fixturePath("menus/large.png"))));
    viewer.showImage(ui::Image::imageWithQImage(step.image), step.url);
    driver->wait(0.5);
    viewer.scrollView()->layoutIfNeeded();
    ASSERT_TRUE(viewer.imageView());
    // At 1200 by 1600 the image is larger than the screen both ways, so it starts at the top left
    // in full size.
    EXPECT_EQ(viewer.imageView()->frame(), ui::Rect(0, 0, 1200, 1600));
    EXPECT_EQ(viewer.urlLabel()->text(), step.url);

    // Called directly because this viewer was made with a null delegate, so its own save button
    // has no one to tell.
    tab.onContextMenuSaveImage();
    settleAll();
    EXPECT_EQ(view.saved, std::vector<QSize> { QSize(1200, 1600) });
    EXPECT_FALSE(viewer.backgroundView()->isHidden());
}

TEST_F(MenuEngine, TheSelectListsChoiceFiresChange)
{
    // Press and release are delivered in one engine block; the release names the left button but
    // lists none as still held. Old popups are dropped first, so the count below belongs to this
    // click.
    auto click = [&](const QPoint& at) {
        popups.clear();
        onEngine([&] {
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            window->page()->event(&press);
            window->page()->event(&release);
        });
        settle();
    };
    click(QPoint(20, 115));
    ASSERT_EQ(popups.size(), 1u);
    ASSERT_EQ(popups[0].show, 1);
    ASSERT_EQ(popups[0].rows.size(), 3u);
    int sent = 0;
    PopupMenuActions actions;
    const int id = popups[0].popupId;
    // id is captured by value, while sent is captured by reference and must outlive the popup that
    // holds this callback. The command carries the popup's id along with the row.
    actions.choose = [&sent, id](int row) {
        ++sent;
        EngineCommandQueue::instance().post(command(nullptr, 41, new PopupChoice { row, id }));
    };
    std::unique_ptr<IPopupMenuController> popup = host.makePopupMenu(popups[0], actions);
    popup->setRect(ui::Rect(popups[0].rect), root.get());
    driver->wait(0.5);

    // The rows as the popover lays them out: heading, Apple, Pear.
    auto tapRow = [&](int row) {
        ui::TableView* table = nullptr;
        // A std::function, because the lambda calls itself. It searches depth first from the
        // window and stops at the first table, so the popover's inner structure need not be known.
        std::function<void(ui::View*)> find = [&](ui::View* v) {
            if (auto* t = dynamic_cast<ui::TableView*>(v))
                table = t;
            for (const auto& sub : v->subviews())
                if (!table)
                    find(sub.get());
        };
        find(screen.get());
        ASSERT_TRUE(table);
        driver->tap(table->convertPointToView(table->rectForRowAtIndexPath(ui::IndexPath { 0, row }).center(), nullptr));
        driver->wait(0.5);
    };
    // Row 0 is the group heading. The popup must stay open after this tap, as the next one looks
    // for its table again.
    tapRow(0);
    EXPECT_EQ(sent, 0) << "the group heading sends nothing";
    tapRow(2);
    // The choice was only posted by the tap; the engine has to handle it before the title is read.
    settleAll();
    EXPECT_EQ(sent, 1);
    // Reading the title back from the engine proves that the choice reached the page, which the
    // counter alone would not.
    EXPECT_EQ(evaluate(window, QStringLiteral("document.title")), QStringLiteral("chose pear"));
}
