/*
 * Drives a tab's alerts, photo picker and menus from the main thread and checks what comes back on
 * the engine thread. A script that opens a dialog does not return until the shell answers, so it
 * is started without waiting; the test polls for the dialog, answers it and then waits for the
 * returned flag. Where no page is needed, recording handlers stand in for the engine's and write
 * to a shared store guarded by a mutex. Menus go to a recording host, whose list of calls is
 * compared in exact order. These recorders outlive a single test, so SetUp clears them.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
// The tab's dialogs, menus and picker over a real engine page served on
// loopback, in a headless key window: script dialogs answer the page, closing
// the tab mid-dialog lets the engine go, the picker hands a photo to the
// page's file input, and the menus reach the browser through the menu host.
#include "port/dialogs/WindowDialogs.h"
#include "tests/webview/view/FixturePeerTabTest.h"

#include "tests/webview/WebviewTestSupport.h"

#include "foundation/bus/GlobalController.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/ui/Application.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/Keyboard.h"
#include "platform/ui/controls/PhotoLibrary.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TextField.h"
#include "port/pagefeatures/IElementRequest.h"
#include "port/popup/PopupMenuCommands.h"
#include "port/window/CWebView.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"
#include "webview/view/IWebViewMenuHost.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"

#include <QDir>
#include <QMouseEvent>
#include <QFile>
#include <QRandomGenerator>
#include <atomic>

using namespace tabtest;

namespace {

// What reached the engine as 41, 80 and 87.
struct ShellAnswers {
    // Guards the lists below, which the command handlers fill while the tests run on the main
    // thread.
    std::mutex mutex;
    std::vector<std::pair<int, int>> popupChoices;
    std::vector<QString> files; // null: "no file"
    std::vector<intptr_t> savePasswordAnswers;

    // The handlers are plain functions without any state of their own, so they find the store
    // through this one instance per process.
    static ShellAnswers& instance()
    {
        static ShellAnswers answers;
        return answers;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex);
        popupChoices.clear();
        files.clear();
        savePasswordAnswers.clear();
    }
};

// Copies the two numbers out as index first, popup id second, so choosing row 2 of popup 7 is
// stored as {2, 7}. The payload is not deleted here; the table entry below names its deleter.
int recordPopupChoice(EngineCommand& c)
{
    auto* choice = static_cast<PopupChoice*>(c.payload);
    std::lock_guard<std::mutex> lock(ShellAnswers::instance().mutex);
    ShellAnswers::instance().popupChoices.push_back({ choice->index, choice->popupId });
    return 1;
}

// The answer is carried in the payload pointer itself, so it is converted to a number and not
// dereferenced.
int recordSavePassword(EngineCommand& c)
{
    std::lock_guard<std::mutex> lock(ShellAnswers::instance().mutex);
    ShellAnswers::instance().savePasswordAnswers.push_back(valueOfPayload(c.payload));
    return 1;
}

const EngineCommandEntry kPopupChoice { "popupChoice", false, true, PayloadRule::Freed, recordPopupChoice, deletePayload<PopupChoice> };
// A value payload owns no memory, hence the null deleter, whereas the popup entry above needs one
// that matches its payload's real type.
const EngineCommandEntry kSavePassword { "savePassword", false, false, PayloadRule::Value, recordSavePassword, nullptr };

// The bus's navigation-page controller, as the browser registers it.
class RecordingMyNavi : public IVqController {
public:
    // Stores a copy, because the message is passed by reference and the tests look at it after
    // this call has returned.
    void handleMessage(const CommandMessage& message) override { messages.push_back(platform::makeRef<CommandMessage>(message)); }
    std::vector<MessagePtr> messages;
};

// Gives each test a key window with one tab in it, and lets a test add more. The helpers that
// start work on the engine thread share one returned flag, so only one such script or click may be
// under way at a time.
class TabDialogsTest : public FixturePeerTabTest {
protected:
    void SetUp() override
    {
        FixturePeerTabTest::SetUp();
        platform::Clock::useTestClock();
        ui::Screen::mainScreen().reset();
        ui::Keyboard::shared().reset();
        ui::GestureDispatcher::install();
        WebViewMenuHost::recorder().clear();
        // The popup test turns this switch on and does not turn it off again.
        WebViewMenuHost::recorder().setFailPopup(false);
        ShellAnswers::instance().clear();
        window = ui::makeRef<ui::Window>(ui::Screen::mainScreen().bounds());
        window->makeKeyAndVisible();
        // Only the path is chosen here. The photo library is pointed at it by addPictures or by a
        // test itself, so without that step the picker has no album.
        album = QString::fromStdString(documents("pictures"));
        view = addView();
    }
    void TearDown() override
    {
        for (auto& v : views)
            v->removeFromSuperview();
        views.clear();
        window = nullptr;
        // The photo library is shared by the whole process, so a folder set by one test must not
        // reach the next.
        ui::PhotoLibrary::shared().setFolder(QString());
        ui::Keyboard::shared().reset();
        ui::Application::shared().reset();
        TabViewTest::TearDown();
        platform::Clock::useRealClock();
    }
    // Adds another tab to the same window. The views list keeps it, so a test that closes a tab
    // has to take it out of both.
    VqWebView* addView()
    {
        VqWebView* made = makeView();
        window->addSubview(views.back());
        return made;
    }
    // Loads without the mobile flag, so the page is laid out at the desktop minimum width.
    bool load(VqWebView* tab, const std::string& file = "dialogs.html")
    {
        const bool ok = loadIntoTab(tab, file, false);
        settle();
        return ok;
    }
    // Runs a script on the engine thread without waiting for it.
    void startScript(VqWebView* tab, const QString& script)
    {
        CWebView* engineWindow = tab->coreWebView();
        // Reset before the work is posted; a true left over from the previous script would end the
        // next wait at once.
        returned = false;
        // The script is captured by value because this function returns before it runs. The
        // fixture is captured by pointer, so a test must wait for returned before it ends.
        WebCoreWorkerThread::globalWebCoreThread()->performOnThread([this, engineWindow, script] {
            engineWindow->page()->mainFrame()->evaluateJavaScript(script);
            returned = true;
            // Wakes the main thread after the flag is set, so that a waiting test checks its
            // condition again.
            porttest::wakeMain();
        });
    }
    QString evaluate(VqWebView* tab, const QString& script) { return porttest::evaluate(tab->coreWebView(), script); }
    QString out(VqWebView* tab) { return evaluate(tab, QStringLiteral("document.getElementById('out').textContent")); }
    // Sends the button the action that ends a tap, without going through touch handling or
    // positions on the screen.
    static void press(ui::AlertView& alert, int index)
    {
        alert.buttonAtIndex(index)->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
    }
    // Alerts on screen, newest last.
    std::vector<ui::AlertView*> shownAlerts()
    {
        std::vector<ui::AlertView*> shown;
        // Walks the view tree depth first, with subviews in their order, so an alert added later
        // comes later in the list. The function is held in a std::function because a lambda cannot
        // call itself by name.
        std::function<void(ui::View*)> walk = [&](ui::View* v) {
            if (auto* alert = dynamic_cast<ui::AlertView*>(v); alert && alert->isVisible())
                shown.push_back(alert);
            for (const auto& sub : v->subviews())
                walk(sub.get());
        };
        walk(window.get());
        return shown;
    }
    // Taps the page element through the window, 20 points in from its left
    // edge (a file input's button).
    void tapElement(VqWebView* tab, const char* id)
    {
        const QStringList box = evaluate(tab, QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                             "return [r.left+Math.min(20,r.width/2), r.top+r.height/2].join(',');})()")
                                                  .arg(QLatin1String(id)))
                                    .split(QLatin1Char(','));
        const ui::Point page(box.value(0).toDouble(), box.value(1).toDouble());
        const ui::Point inScroll = tab->zoomScroll().coreToViewPoint(page);
        const ui::Point offset = tab->scrollView()->contentOffset();
        ui::InputDriver driver(*window);
        driver.tap(ui::Point(inScroll.x() - offset.x(), inScroll.y() - offset.y()));
        driver.wait(0.5);
        settle();
    }
    // A mouse click on the element's button on the engine thread, not waited
    // for: the file input's click waits in the chooser until 80.
    void clickOnEngine(VqWebView* tab, const char* id)
    {
        // The box is read before the click is posted, and the click lands 10 units in from the
        // left edge at half the height.
        const QStringList box = evaluate(tab, QStringLiteral("(function(){var r=document.getElementById('%1').getBoundingClientRect();"
                                                             "return [r.left+10, r.top+r.height/2].join(',');})()")
                                                  .arg(QLatin1String(id)))
                                    .split(QLatin1Char(','));
        const QPoint at(int(box.value(0).toDouble()), int(box.value(1).toDouble()));
        CWebView* engineWindow = tab->coreWebView();
        returned = false;
        WebCoreWorkerThread::globalWebCoreThread()->performOnThread([this, engineWindow, at] {
            QMouseEvent press(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
            // The release completes the click. For a file input its event() call does not return
            // until the chooser is answered, which is why returned is set only after it.
            QMouseEvent release(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
            engineWindow->page()->event(&press);
            engineWindow->page()->event(&release);
            returned = true;
            porttest::wakeMain();
        });
    }
    void addPictures()
    {
        // A failed ASSERT in a helper leaves only the helper, and the test calling it goes on.
        ASSERT_TRUE(QDir().mkpath(album));
        QImage small(16, 12, QImage::Format_RGB32);
        small.fill(QColor(20, 120, 220));
        // The names begin with a and b so that the small picture is row 0 and the large one row 1,
        // which is how the picker test addresses them.
        ASSERT_TRUE(small.save(album + "/a_small.png"));
        // Noise does not compress: its JPEG at 0.7 is well over 1 MiB.
        QImage noise(1400, 1400, QImage::Format_RGB32);
        // The fixed seed gives the same picture, and so the same encoded size, on each run.
        QRandomGenerator random(7);
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<QRgb*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = 0xff000000u | (random.generate() & 0xffffffu);
        }
        ASSERT_TRUE(noise.save(album + "/b_noise.png"));
        // Set last, when both pictures are already in the folder.
        ui::PhotoLibrary::shared().setFolder(album);
    }
    // Returns a copy made under the lock, so the caller can go through it while the engine may
    // still add to the original.
    std::vector<QString> files()
    {
        std::lock_guard<std::mutex> lock(ShellAnswers::instance().mutex);
        return ShellAnswers::instance().files;
    }

    ui::RefPtr<ui::Window> window;
    VqWebView* view = nullptr;
    QString album;
    // Written on the engine thread and polled on the main thread, hence atomic.
    std::atomic<bool> returned { false };
};


} // namespace

TEST_F(TabDialogsTest, ScriptDialogsAnswerThePage)
{
    // Kinds 0, 1 and 2 are alert, confirm and prompt, and press is the index of the button. An
    // alert has a single button; in the other two, 0 cancels and 1 accepts. A cancelled prompt
    // gives the page null even when "Ada" was typed, while accepting it untouched returns the
    // default "def".
    struct Case {
        const char* button;
        int kind;
        int press;
        const char* typed; // null: the default text stays
        const char* expected;
    } cases[] = {
        { "a", 0, 0, nullptr, "alerted" },
        { "c", 1, 1, nullptr, "true" },
        { "c", 1, 0, nullptr, "false" },
        { "p", 2, 1, "Ada", "text:Ada" },
        { "p", 2, 1, nullptr, "text:def" },
        { "p", 2, 0, "Ada", "null" },
    };
    ASSERT_TRUE(load(view));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.button) + " " + std::to_string(c.press));
        // The page's output is emptied first, so a result left by the previous case cannot satisfy
        // this one.
        startScript(view, QStringLiteral("out(''); document.getElementById('%1').click()").arg(QLatin1String(c.button)));
        ASSERT_TRUE(porttest::waitOnMain([&] { return view->dialogs().modalAlert() != nullptr; }));
        // This reference is good only until the press below, which makes the dialogs object let go
        // of the alert.
        ui::AlertView& alert = *view->dialogs().modalAlert();
        EXPECT_EQ(alert.title(), "Brisenda");
        // The tag tells the kinds apart: 101 for an alert, 102 for a confirm and 103 for a prompt.
        EXPECT_EQ(alert.tag(), 101 + c.kind);
        EXPECT_TRUE(alert.isVisible());
        if (c.kind == 0) {
            ASSERT_EQ(alert.numberOfButtons(), 1);
            EXPECT_EQ(alert.buttonTitleAtIndex(0), "确定");
            EXPECT_EQ(alert.message(), "hello");
        } else {
            ASSERT_EQ(alert.numberOfButtons(), 2);
            EXPECT_EQ(alert.buttonTitleAtIndex(0), "取消");
            EXPECT_EQ(alert.buttonTitleAtIndex(1), "确定");
        }
        if (c.kind == 2) {
            EXPECT_EQ(alert.message(), "name?\r\n\r\n\r\n");
            auto* field = dynamic_cast<ui::TextField*>(alert.viewWithTag(3));
            ASSERT_NE(field, nullptr);
            EXPECT_EQ(field->text(), "def");
            EXPECT_TRUE(field->isFirstResponder());
            // The prompt's field is placed relative to the message label, starting 30 points above
            // its top, with 10 points free on both sides. An alert 300 wide gives a field 280
            // wide.
            const ui::Rect label = alert.viewWithTag(ui::AlertView::MessageTag)->frame();
            EXPECT_EQ(field->frame(), ui::Rect(10, label.y() - 30, alert.frame().width() - 20, 25));
            if (c.typed) {
                // The default text is removed first, otherwise the typed text would be entered
                // alongside "def".
                field->setText(QString());
                ui::InputDriver(*window).typeText(QString::fromUtf8(c.typed));
                EXPECT_EQ(field->text(), c.typed);
            }
        }
        // The script must still be waiting at this point; a dialog that did not hold it would
        // already have set the flag.
        EXPECT_FALSE(returned.load());
        press(alert, c.press);
        // The shell drops the alert within the press itself, but the script returns later on the
        // engine thread, so that part is waited for.
        EXPECT_EQ(view->dialogs().modalAlert(), nullptr);
        ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); }));
        EXPECT_EQ(out(view), c.expected);
        EXPECT_TRUE(shownAlerts().empty());
    }
}

// A kind the tab cannot show finishes at once; an answer whose record the
// bridge already dropped still finishes the command.
TEST_F(TabDialogsTest, OddDialogsStillFinish)
{
    // Kind 3 has no dialog. The command has to be finished all the same, since an engine waiting
    // for the answer would otherwise never go on; abandon() returning false is the sign of that.
    auto unknown = std::make_shared<MainCommand>(new ShellCommand);
    view->showModalMessageBox(QStringLiteral("?"), 3, unknown.get());
    EXPECT_EQ(view->dialogs().modalAlert(), nullptr);
    EXPECT_TRUE(shownAlerts().empty());
    EXPECT_FALSE(unknown->abandon()); // already finished
    // The record was allocated by this test and is still its own after the command has finished.
    delete unknown->mainThreadCmd();

    auto* record = new ShellCommand;
    auto* dialog = new DialogRecord;
    dialog->kind = 1;
    dialog->result = std::make_unique<DialogResult>();
    record->payload = dialog;
    auto gone = std::make_shared<MainCommand>(record);
    view->showModalMessageBox(QStringLiteral("sure?"), 1, gone.get());
    ASSERT_NE(view->dialogs().modalAlert(), nullptr);
    // The record is detached before it and its dialog are deleted. The press that follows then has
    // nowhere to write its result, but still has to finish the command.
    gone->detachRecord();
    delete dialog;
    delete record;
    press(*view->dialogs().modalAlert(), 1);
    EXPECT_FALSE(gone->abandon());
    EXPECT_EQ(view->dialogs().modalAlert(), nullptr);
}

// The engine waits in the page's script, serving its inbox: the shell's
// synchronous commands and queries still complete.
TEST_F(TabDialogsTest, TheShellKeepsWorkingWhileAnAlertIsOpen)
{
    ASSERT_TRUE(load(view));
    startScript(view, QStringLiteral("document.getElementById('a').click()"));
    ASSERT_TRUE(porttest::waitOnMain([&] { return view->dialogs().modalAlert() != nullptr; }));
    WebViewWrapper* wrapper = view->wrapper();
    // This question and the next one wait for the engine's answer, so they would hang here if the
    // engine did not take commands while the script is held up.
    EXPECT_FALSE(wrapper->canGoBack());
    const auto properties = wrapper->pageProperties();
    ASSERT_EQ(properties.size(), 5u);
    ASSERT_TRUE(properties[2].has_value()); // link, image, page address, size, encoding
    EXPECT_TRUE(properties[2]->endsWith(QLatin1String("/dialogs.html"))) << properties[2]->toStdString();
    wrapper->updateSettings(0);
    // None of the commands above may end the dialog; only the button press does.
    EXPECT_FALSE(returned.load());
    press(*view->dialogs().modalAlert(), 0);
    ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); }));
}

// Closing the tab answers its open dialog "cancelled": the engine leaves the
// script, the window goes, and the next tab works.
TEST_F(TabDialogsTest, ClosingTheTabDuringADialogLetsTheEngineGo)
{
    for (const char* button : { "a", "c", "p" }) {
        SCOPED_TRACE(button);
        VqWebView* tab = addView();
        ASSERT_TRUE(load(tab));
        CWebView* engineWindow = tab->coreWebView();
        startScript(tab, QStringLiteral("document.getElementById('%1').click()").arg(QLatin1String(button)));
        ASSERT_TRUE(porttest::waitOnMain([&] { return tab->dialogs().modalAlert() != nullptr; }));
        // Held by reference so that the alert can still be examined after its tab is gone.
        ui::RefPtr<ui::AlertView> alert(tab->dialogs().modalAlert());
        tab->removeFromSuperview();
        // The tab is kept by the window and by the views list, so it goes only when it has left
        // both. From here on tab must not be used, and engineWindow serves only as an address to
        // compare.
        views.erase(std::find_if(views.begin(), views.end(), [&](const auto& v) { return v.get() == tab; }));
        EXPECT_FALSE(alert->isVisible());
        // Without a delegate, a late press on the alert cannot reach the tab that has gone.
        EXPECT_EQ(alert->delegate(), nullptr);
        ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); }));
        // The engine window is removed on its own schedule after the script returns, so the list
        // of live windows is polled until the address is no longer in it.
        ASSERT_TRUE(porttest::pumpMainUntil([&] {
            const auto& live = CWebView::liveWindows();
            return std::find(live.begin(), live.end(), engineWindow) == live.end();
        }));
    }
    // A further tab shows that the engine is free again after three dialogs were cut short.
    VqWebView* next = addView();
    ASSERT_TRUE(load(next));
    EXPECT_EQ(evaluate(next, QStringLiteral("document.title")), "dialogs");
}

TEST_F(TabDialogsTest, TheSavePasswordOfferAsksAndAnswers)
{
    recordCommands({ { 87, &kSavePassword } });
    // Kind 1 asks whether to overwrite the stored password, while kinds 0 and 2 share the question
    // whether to save it. The index of the pressed button is itself the answer, so these rows send
    // 1, 0 and 1.
    struct Case {
        int kind;
        const char* message;
        int press;
    } cases[] = {
        { 1, "是否覆盖保存的密码", 1 },
        { 0, "是否保存密码，下次不用再次输入", 0 },
        { 2, "是否保存密码，下次不用再次输入", 1 },
    };
    std::vector<intptr_t> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        view->showSaveConfirmDialog(c.kind);
        const auto shown = shownAlerts();
        // Exactly one alert in each round also shows that the press in the round before removed
        // its own.
        ASSERT_EQ(shown.size(), 1u);
        ui::AlertView& alert = *shown.back();
        EXPECT_EQ(alert.title(), "Brisenda浏览器HD");
        EXPECT_EQ(alert.message(), c.message);
        EXPECT_EQ(alert.tag(), 100);
        ASSERT_EQ(alert.numberOfButtons(), 2);
        EXPECT_EQ(alert.buttonTitleAtIndex(0), "否");
        EXPECT_EQ(alert.buttonTitleAtIndex(1), "是");
        press(alert, c.press);
        expected.push_back(c.press);
    }
    settle();
    // The answers are compared as one list, so their order counts as well as their values.
    EXPECT_EQ(ShellAnswers::instance().savePasswordAnswers, expected);
}

// An app item's deletion question (window command 55) shows the app's name;
// the button pressed goes back as engine command 88 to the element asking.
TEST_F(TabDialogsTest, AnAppDeletionIsAskedAndAnswered)
{
    struct Element : IElementRequest {
        void answerElementRequest(int type, int value) override { answers.push_back({ type, value }); }
        std::vector<std::pair<int, int>> answers;
    };
    // Hides the fixture member of the same name inside this test: here window is the engine's
    // window and not the one on screen.
    CWebView* window = view->coreWebView();
    for (int pressed : { 0, 1 }) {
        SCOPED_TRACE(pressed);
        // The engine is given this object's address, so the answer has to arrive before the round
        // ends; settling after the press takes care of that.
        Element element;
        porttest::onEngine([&] { window->pageFeatures().postElementRequest(&element, 4, QStringLiteral("Mail")); });
        settle();
        const auto shown = shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        ui::AlertView& alert = *shown.back();
        EXPECT_TRUE(alert.message().contains(QStringLiteral("Mail")));
        ASSERT_EQ(alert.numberOfButtons(), 2);
        press(alert, pressed);
        settle();
        std::vector<std::pair<int, int>> answers;
        // The answers are written on the engine thread, so they are copied there as well and no
        // lock is needed.
        porttest::onEngine([&] { answers = element.answers; });
        EXPECT_EQ(answers, (std::vector<std::pair<int, int>> { { 4, pressed } }));
    }
}

// ---- The photo picker ----

// Records 80 as the engine receives it, for the picker tests that need no page.
int recordFileChosen(EngineCommand& c)
{
    // A missing payload is stored as a null string, which the tests can tell apart from a path
    // with isNull().
    std::lock_guard<std::mutex> lock(ShellAnswers::instance().mutex);
    ShellAnswers::instance().files.push_back(c.payload ? static_cast<StringCell*>(c.payload)->text : QString());
    return 1;
}
const EngineCommandEntry kFileChosen { "fileChosen", false, false, PayloadRule::Freed, recordFileChosen, deletePayload<StringCell> };

TEST_F(TabDialogsTest, APhotoOfAtMostOneMebibyteIsStored)
{
    recordCommands({ { 80, &kFileChosen } });
    // The limit is 1024 * 1024 bytes and includes its end: 1048576 bytes are stored and 1048577
    // are refused. The bytes are passed in after the encoding step, so the size is exact.
    const QByteArray fits(1048576, 'j');
    view->dialogs().processEncodedImage(fits);
    view->dialogs().processEncodedImage(QByteArray(1048577, 'j'));
    settle();
    const auto chosen = files();
    ASSERT_EQ(chosen.size(), 2u);
    // Builds the name from the clock with five decimals, so a clock at 978307201.5 would give
    // TIMG_1.50000.JPG. The comparison holds only while the clock still reads what it read when
    // the file was stored.
    const QString expected = QString::fromStdString(documents("Library/temp/"))
        + QString::asprintf("TIMG_%.5f.JPG", platform::Clock::now() - 978307200.0);
    EXPECT_EQ(chosen[0], expected);
    QFile stored(chosen[0]);
    ASSERT_TRUE(stored.open(QIODevice::ReadOnly));
    EXPECT_EQ(stored.readAll(), fits);
    EXPECT_TRUE(chosen[1].isNull()); // refused: the engine hears "no file"
    const auto shown = shownAlerts();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->title(), "Brisenda浏览器HD");
    EXPECT_EQ(shown[0]->message(), "您所选择图片太大，请重新选择。");
    EXPECT_EQ(shown[0]->buttonTitleAtIndex(0), "确定");
}

TEST_F(TabDialogsTest, APickedPhotoReachesThePagesFileInput)
{
    addPictures();
    ASSERT_TRUE(load(view));
    CWebView* engineWindow = view->coreWebView();
    // Asks on the engine thread while the click is still inside the chooser, so the question is
    // answered only because the chooser goes on serving the engine's work.
    auto choosing = [&] {
        bool answer = false;
        porttest::onEngine([&] { answer = engineWindow->dialogs().isChoosingFile(); });
        return answer;
    };
    // Gives an empty string when no file is chosen, so the cases without a picture can be compared
    // in the same way.
    const QString fileName = QStringLiteral("(function(){var f=document.getElementById('file').files;return f.length?f[0].name:'';})()");

    // Each case ends the picker in its own way. The picked case comes last because the file input
    // keeps its file, and a name from an earlier case would spoil the checks for an empty one.
    struct Case {
        const char* name;
        std::function<void(ui::ImagePickerController&)> end;
        bool picked;
        const char* alert; // null: none
    } cases[] = {
        { "cancel", [](ui::ImagePickerController& p) { p.cancel(); }, false, nullptr },
        { "outside", [this](ui::ImagePickerController&) { ui::InputDriver(*window).tap(ui::Point(760, 1016)); }, false, nullptr },
        { "too large", [](ui::ImagePickerController& p) { p.didSelectRowAtIndexPath(*p.tableView(), { 0, 1 }); }, false,
          "您所选择图片太大，请重新选择。" },
        { "small", [](ui::ImagePickerController& p) { p.didSelectRowAtIndexPath(*p.tableView(), { 0, 0 }); }, true, nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clickOnEngine(view, "file");
        // The popover object stays around after it closes, so both its existence and its
        // visibility are asked for; existence alone would be true at once from the second case on.
        ASSERT_TRUE(porttest::waitOnMain([&] { return view->dialogs().uploadImagePopover() && view->dialogs().uploadImagePopover()->isPopoverVisible(); }));
        EXPECT_TRUE(choosing());
        ui::ImagePickerController* picker = view->dialogs().imagePicker();
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->sourceType(), ui::ImagePickerSourceType::SavedPhotosAlbum);
        EXPECT_FALSE(picker->allowsEditing());
        // Both pictures are listed, including the large one: the size is judged only after a
        // picture has been selected.
        ASSERT_EQ(picker->picturePaths().size(), 2u);
        c.end(*picker);
        settle();
        EXPECT_FALSE(view->dialogs().uploadImagePopover()->isPopoverVisible());
        ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); })); // the click left the chooser
        const QString name = evaluate(view, fileName);
        if (c.picked)
            EXPECT_TRUE(name.startsWith(QLatin1String("TIMG_")) && name.endsWith(QLatin1String(".JPG"))) << name.toStdString();
        else
            EXPECT_EQ(name, "");
        const auto shown = shownAlerts();
        if (c.alert) {
            ASSERT_EQ(shown.size(), 1u);
            EXPECT_EQ(shown[0]->message(), c.alert);
            // Closes the alert so that the next case starts with none on screen.
            press(*shown[0], 0);
        } else {
            EXPECT_TRUE(shown.empty());
        }
    }
}

TEST_F(TabDialogsTest, WithoutAnAlbumThePickerIsNotShown)
{
    ASSERT_TRUE(load(view));
    clickOnEngine(view, "file");
    // No answer is given by the test here: the click returns by itself once the tab finds that it
    // has nothing to show.
    ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); })); // the chooser heard "no file"
    EXPECT_EQ(view->dialogs().uploadImagePopover(), nullptr);
    EXPECT_EQ(evaluate(view, QStringLiteral("document.getElementById('file').files.length")), "0");
    // Asked directly, the tab reports the refusal through its return value and again makes no
    // popover.
    EXPECT_FALSE(view->startPicturePickerPointToRect(ui::Rect(10, 10, 100, 30)));
    EXPECT_EQ(view->dialogs().uploadImagePopover(), nullptr);
}

// ---- Menus through the menu host ----

TEST_F(TabDialogsTest, TheContextMenuShowsOnlyWithItems)
{
    RecordingMenuHost& host = WebViewMenuHost::recorder();
    ContextMenuRecord empty;
    view->showContextMenu(empty);
    // A record without items still registers the tab's menus as the delegate and sets the context
    // menu view, but no menu is requested from the host.
    EXPECT_EQ(host.calls(), QStringList { "contextMenuDelegate set" });
    EXPECT_EQ(host.contextMenuDelegate(), &view->menus());
    EXPECT_EQ(CoreThreadContext::instance().contextMenuView(), view->wrapper()->commandHandler());

    // Cleared so that the second list shows everything one call does: the delegate is set again,
    // and then the menu is opened.
    host.clear();
    ContextMenuRecord menu;
    menu.items.push_back(ContextMenuItemCopy { 209, { QStringLiteral("http://x.test/a.png") } });
    view->showContextMenu(menu);
    const ui::Point at = view->contentView()->longPressLocation();
    EXPECT_EQ(host.calls(), (QStringList { "contextMenuDelegate set",
                                           QStringLiteral("contextMenu %1,%2 home=0 items=1").arg(at.x()).arg(at.y()) }));
}

TEST_F(TabDialogsTest, ThePropertyPopoverGetsTheFivePropertiesInOrder)
{
    recordCommands({ { 13, recordingEntry<int>("pageInfo", PayloadRule::Sender) } });
    // The engine's order is page address, size, link, image and encoding, which differs from the
    // order shown. The missing image must leave an empty place between its bars; dropping it would
    // move the later rows up.
    EngineLog::instance().properties = { QStringLiteral("http://p.test/"), QStringLiteral("12 KB"), QStringLiteral("http://l.test/"),
                                         std::nullopt, QStringLiteral("UTF-8") };
    view->menus().onContextMenuViewProperty();
    // The second call shows the popover again without making another, hence a single "property
    // make" in the list.
    view->menus().onContextMenuViewProperty();
    const ui::Point at = view->contentView()->longPressLocation();
    // The popover's rows: link, image, page address, size, encoding.
    const QString shown = QStringLiteral("property %1,%2 http://l.test/||http://p.test/|12 KB|UTF-8").arg(at.x()).arg(at.y());
    EXPECT_EQ(WebViewMenuHost::recorder().calls(), (QStringList { "property make", shown, shown }));
}

TEST_F(TabDialogsTest, TheSelectPopoverIsKeptForItsPopup)
{
    recordCommands({ { 41, &kPopupChoice } });
    RecordingMenuHost& host = WebViewMenuHost::recorder();
    view->scrollView()->setMaximumZoomScale(4);
    view->scrollView()->setZoomScale(2);
    PopupMenuRecord popup;
    popup.show = 1;
    popup.popupId = 7;
    // The rectangle is in engine units and reaches the host multiplied by the zoom of 2, so (10,
    // 20, 30, 40) becomes 20,40,60,80.
    popup.rect = QRect(10, 20, 30, 40);
    view->showPopupMenu(popup);
    // The same id with a new rectangle only moves the existing popover. A different id makes a new
    // one.
    popup.rect = QRect(11, 20, 30, 40);
    view->showPopupMenu(popup);
    // Chosen before id 8 replaces it, so the answer has to carry id 7. The engine needs the id to
    // know which popup was answered.
    host.lastPopupActions().choose(2);
    popup.popupId = 8;
    view->showPopupMenu(popup);
    view->hidePopupMenu();
    EXPECT_EQ(host.calls(), (QStringList { "popup make 7", "popup 7 rect 20,40,60,80", "popup 7 rect 22,40,60,80", "popup make 8",
                                           "popup 8 rect 22,40,60,80", "popup 8 dismiss" }));
    settle();
    EXPECT_EQ(ShellAnswers::instance().popupChoices, (std::vector<std::pair<int, int>> { { 2, 7 } }));

    host.clear();
    // When the host cannot make a popover, nothing is kept, so no earlier popup remains as the
    // current one.
    host.setFailPopup(true);
    popup.popupId = 9;
    view->showPopupMenu(popup);
    EXPECT_EQ(host.calls(), QStringList { "popup make 9 failed" });
    EXPECT_EQ(view->menus().popupMenu(), nullptr);
}

TEST_F(TabDialogsTest, TheFreeCopyMenuIsCentredByItsOffset)
{
    recordCommands({ { 51, recordingEntry<int>("search", PayloadRule::Value) }, { 52, recordingEntry<int>("copy", PayloadRule::Value) } });
    // The menu is 122 by 56, so half its width is 61. Offset -1 centres it on the point: 200 - 61
    // = 139. Offset 20 centres it on 200 - 20 + 61 = 241, which puts its left edge at 180. With up
    // set the top is at the point, and otherwise it lies one menu height higher: 300 - 56 = 244.
    // At zoom 2 the origin (139, 300) becomes (278, 600).
    struct Case {
        double zoom;
        double offset;
        bool up;
        ui::Rect frame; // after centring on (200, 300)
    } cases[] = {
        { 1, -1, true, ui::Rect(139, 300, 122, 56) },  // centred on x
        { 1, 20, true, ui::Rect(180, 300, 122, 56) },  // on x - 20 + 61
        { 1, 20, false, ui::Rect(180, 244, 122, 56) }, // above the point
        { 2, -1, true, ui::Rect(278, 600, 122, 56) },  // the origin alone is scaled
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        SCOPED_TRACE(c.zoom);
        view->scrollView()->setMaximumZoomScale(4);
        view->scrollView()->setZoomScale(c.zoom);
        view->showFreelyCopyMenu(ui::Point(200, 300), c.up, c.offset);
        ASSERT_NE(view->menus().freelyCopyMenu(), nullptr);
        // Held here: hiding the menu lets its view go.
        const platform::RefPtr<ui::View> menu = view->menus().freelyCopyMenu()->view();
        EXPECT_EQ(menu->superview(), view->scrollView());
        EXPECT_EQ(menu->frame(), c.frame);
        EXPECT_EQ(WebViewMenuHost::recorder().calls().back(), QStringLiteral("freeCopy direction up=%1").arg(int(c.up)));
        view->hideFreelyCopyMenu();
        EXPECT_EQ(menu->superview(), nullptr);
        EXPECT_EQ(view->menus().freelyCopyMenu(), nullptr);
    }
    view->showFreelyCopyMenu(ui::Point(200, 300), true, 0);
    FreeCopyMenuDelegate* target = WebViewMenuHost::recorder().freeCopyDelegate();
    ASSERT_EQ(target, &view->menus());
    // Showing and hiding the menus above may have sent commands of their own, so the log starts
    // empty for the clicks.
    EngineLog::instance().clear();
    // Tag 100 sends command 51 and tag 101 sends command 52. A tag the menu does not know sends
    // nothing, which is why three clicks leave two entries.
    for (int tag : { 100, 101, 7 })
        target->onFreeCopyMenuClicked(tag);
    settle();
    EXPECT_EQ(EngineLog::instance().types(), (std::vector<uint32_t> { 51, 52 }));
}

// On a page at zoom 2 the menu's origin comes out in engine units times the
// zoom while its size stays in points: the menu ends up right of and below
// the selection it belongs to, as the engine's position is already zoomed.
TEST_F(TabDialogsTest, TheFreeCopyOriginMixesUnitsOnAZoomedPage)
{
    ASSERT_TRUE(load(view));
    view->scrollView()->setMaximumZoomScale(4);
    view->scrollView()->setZoomScale(2);
    view->zoomScroll().zoomView();
    // The engine has to take in the new zoom before the box is read, or the numbers would belong
    // to the old state.
    settle();
    const QString selectionBox = evaluate(view, QStringLiteral(
        "(function(){var r=document.getElementById('c').getBoundingClientRect();return [r.left,r.top].join(',');})()"));
    const QStringList xy = selectionBox.split(QLatin1Char(','));
    const ui::Point engine(xy.value(0).toDouble(), xy.value(1).toDouble());
    view->showFreelyCopyMenu(engine, true, -1);
    const ui::Rect frame = view->menus().freelyCopyMenu()->view()->frame();
    // Half the menu's width is taken off before the zoom is applied. An engine point at (100, 40)
    // gives ((100 - 61) * 2, 80) = (78, 80), while the size stays at 122 by 56.
    EXPECT_EQ(frame.topLeft(), ui::Point((engine.x() - 61) * 2, engine.y() * 2));
    EXPECT_EQ(frame.size(), ui::Size(122, 56));
}

TEST_F(TabDialogsTest, NavigationEditsGoToTheEngineOrTheBus)
{
    recordCommands({ { 105, recordingEntry<int>("myNavi", PayloadRule::Sender) } });
    auto myNavi = platform::makeRef<RecordingMyNavi>();
    // The factory returns the test's own object, so messages sent over the bus can be read here.
    // It captures a local by reference and must therefore be unregistered before the test ends.
    GlobalController::registerControllerClass(QStringLiteral("MyNavi"), [&] { return platform::RefPtr<IVqController>(myNavi); });
    auto root = ui::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
    auto bus = GlobalController::initWithRootView(root.get());
    // The controller is acquired up front, so it is already in place when the edit posts its
    // message.
    bus->acquireController(QStringLiteral("MyNavi"));

    // Locking, unlocking and deleting go to the engine as command 105 with the op shown; adding
    // from an icon goes over the bus instead. Each round also checks that the other way stayed
    // silent, so an edit is never carried out twice.
    struct Case {
        const char* editType;
        int op; // -1: a bus message instead
    } cases[] = { { "lock_navi", 0 }, { "unlock_navi", 1 }, { "del_navi_from_icon", 3 }, { "add_navi_from_icon", -1 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.editType);
        EngineLog::instance().clear();
        myNavi->messages.clear();
        view->onContextMenuEditNavi(QString::fromLatin1(c.editType), QStringLiteral("Title"), QStringLiteral("http://n.test/"), 4);
        settle();
        if (c.op >= 0) {
            const auto sent = EngineLog::instance().sent();
            ASSERT_EQ(sent.size(), 1u);
            EXPECT_EQ(sent[0].op, c.op);
            EXPECT_TRUE(myNavi->messages.empty());
        } else {
            EXPECT_TRUE(EngineLog::instance().sent().empty());
            ASSERT_EQ(myNavi->messages.size(), 1u);
            const CommandMessage& m = *myNavi->messages[0];
            EXPECT_EQ(m.command(), "MyNavi.edit");
            EXPECT_EQ(m.get<QString>("editType"), "add_navi_from_icon");
            EXPECT_EQ(m.get<QString>("url"), "http://n.test/");
            EXPECT_EQ(m.get<QString>("title"), "Title");
            // The position is passed in as the number 4 and travels in the message as text.
            EXPECT_EQ(m.get<QString>("pos"), "4");
        }
    }
    // The local reference is dropped before the shared instance is destroyed, and the factory is
    // removed last.
    bus = nullptr;
    GlobalController::destroyInstance();
    GlobalController::unregisterControllerClass(QStringLiteral("MyNavi"));
}

// An image the engine could not prepare for the viewer or the album ends in
// the shell's alert; one it could opens the viewer with this tab as target.
TEST_F(TabDialogsTest, ImageStepsOpenTheViewerOrFail)
{
    // This recorder is not among those that SetUp clears, so calls from an earlier test are
    // removed here.
    WebViewShellServices::recorder().clear();
    // Both records carry only an address and no image, which is how the shell learns that the
    // preparation failed. The two steps end in the same alert.
    for (int id : { int(wcmd::ImageViewerStep), int(wcmd::SaveImage) }) {
        SCOPED_TRACE(id);
        auto* record = new ShellCommand;
        record->type = id;
        if (id == wcmd::ImageViewerStep)
            record->payload = new ImageStepRecord { QStringLiteral("http://i.test/x.png") };
        else
            record->payload = new SaveImageRecord { QStringLiteral("http://i.test/x.png") };
        view->wrapper()->handle(record);
        delete record;
    }
    EXPECT_EQ(WebViewShellServices::recorder().calls(), (QStringList { "alert Load image failed", "alert Load image failed" }));

    QImage image(30, 20, QImage::Format_ARGB32);
    image.fill(Qt::red);
    view->showContextMenuImageView(image, QStringLiteral("http://i.test/y.png"));
    EXPECT_EQ(WebViewMenuHost::recorder().calls(), (QStringList { "imageViewer make", "imageViewer show http://i.test/y.png 30x20" }));
    // The viewer reports back to the tab's menus object, not to the tab view itself.
    EXPECT_EQ(WebViewMenuHost::recorder().imageViewerDelegate(), &view->menus());
}

TEST_F(TabDialogsTest, SavingAnImageToTheAlbumSaysHowItWent)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    image.fill(Qt::green);
    for (bool withAlbum : { false, true }) {
        SCOPED_TRACE(withAlbum);
        // A folder cannot be created under /proc, so the first round is certain to fail on saving.
        ui::PhotoLibrary::shared().setFolder(withAlbum ? album : QStringLiteral("/proc/no-album-here"));
        view->contextMenuSaveImage(image);
        const auto shown = shownAlerts();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0]->title(), "");
        EXPECT_EQ(shown[0]->message(), withAlbum ? "保存成功" : "保存失败");
        EXPECT_EQ(shown[0]->buttonTitleAtIndex(0), "OK");
        // Each alert is closed before the next round, which expects exactly one on screen.
        press(*shown[0], 0);
    }
    // The library still points at the album from the second round. addPictures was not called, so
    // the one picture found is the one just saved, and the failed round left nothing there.
    EXPECT_EQ(ui::PhotoLibrary::shared().picturePaths().size(), 1u);
}
