/*
 * Drives the download panel from bus commands and simulated touches to what the user sees: alerts,
 * table rows, bubbles and file viewers. The fixture builds a 768 x 1024 window with a root view
 * and controller, starts the bus on it, and taps through an input driver. A test sends
 * Global.launch first, since a download sent earlier is dropped, then opens the panel and works on
 * either the download list or the file list. Time moves only as the tests wait or advance the
 * clock, so results are read after settle(), drive() or runUntil().
 */
#include "downloads/ui/DownloadAgent.h"
#include "downloads/ui/DownloadViewController.h"
#include "downloads/ui/DownloadingCell.h"
#include "downloads/ui/FileAgent.h"
#include "downloads/ui/FileDownload.h"
#include "downloads/ui/FileViewController.h"
#include "downloads/ui/IPackageInstaller.h"
#include "downloads/ui/VqInstall.h"
#include "browser/agents/SystemWebView.h"
#include "browser/guide/ImageBubbleTipsView.h"
#include "browser/startup/RootViewController.h"
#include "browser/root/BrowserBus.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/device/SystemDevice.h"
#include "foundation/files/VqFileUtil.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TableView.h"
#include "tests/downloads/engine/ManagerTestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <mutex>

namespace {

using namespace dltest;

// Stands in for a package installer that is present and succeeds: it records the paths it is given
// and returns 0. Both accessors of the list take the lock, so a test can poll installed()
// whichever thread install() is called on.
class AvailableInstaller : public IPackageInstaller {
public:
    bool available() const override { return true; }
    int install(const QString& path) override
    {
        std::lock_guard<std::mutex> hold(lock);
        paths << path;
        return 0;
    }
    QStringList installed()
    {
        std::lock_guard<std::mutex> hold(lock);
        return paths;
    }
    std::mutex lock;
    QStringList paths;
};

// The download panel over a headless window, with the bus and its
// "Download" controller, the input driver and the test clock.
class DownloadScreen : public ManagerTest {
protected:
    // The order matters: the base class supplies the root folder used for the defaults, the root
    // controller and view must exist before the bus starts on that view, and the Download class is
    // registered before a message can ask for it. The driver needs the finished window.
    void SetUp() override
    {
        ManagerTest::SetUp();
        // Cleared and pointed at a file under the test's own root, so switches set by one test do
        // not reach the next.
        ui::UserDefaults::standard().reset();
        ui::UserDefaults::standard().setFile(root() + "defaults.json");
        // Nothing starts unless a test says so.
        downloadSettings(QStringLiteral("ConnectionTimeout=3600\nConcurrentTaskNum=0\n"));
        ui::GestureDispatcher::install();
        // Image names resolve to the source tree's theme folder, which lets sameImage() load the
        // same artwork by name as the screen does.
        ui::Image::setNameResolver([](const QString& name) { return QStringLiteral(BRISENDA_SOURCE_DIR "/res/Themes/Common/Images/") + name; });
        window = platform::makeRef<ui::Window>(ui::Rect(0, 0, 768, 1024));
        window->makeKeyAndVisible();
        rootView = platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024));
        window->addSubview(rootView);
        rootController = platform::makeRef<ui::ViewController>();
        rootController->setView(rootView);
        setRootViewController(rootController.get());
        DownloadController::registerControllerClass();
        ImageBubbleTipsView::setParentView(rootView.get());
        // An empty player keeps the bubbles silent during the tests.
        ImageBubbleTipsView::soundPlayer() = [](const QString&) { };
        bus = BrowserBus::start(rootView.get());
        driver = std::make_unique<ui::InputDriver>(*window);
        files = cachesRoot() + "VqDownloads/";
        ASSERT_TRUE(createDirectory(files));
    }
    // Undoes SetUp from the users down to what they use: the driver before its window, an open
    // panel before its parent, the bus reference before the controller singleton. The globals are
    // then cleared so that they do not point at released views, and the base class goes last.
    void TearDown() override
    {
        driver.reset();
        if (rootController->modalViewController())
            rootController->dismissModalViewControllerAnimated(false);
        bus = nullptr;
        GlobalController::destroyInstance();
        GlobalController::unregisterControllerClass("Download");
        ImageBubbleTipsView::setParentView(nullptr);
        ImageBubbleTipsView::soundPlayer() = nullptr;
        IPackageInstaller::setCurrent(nullptr);
        setRootViewController(nullptr);
        // The driver is gone by now, so this serves only the work still queued on the run loop,
        // while the views it may touch are still alive.
        settle();
        rootController = nullptr;
        rootView = nullptr;
        window = nullptr;
        ui::Image::setNameResolver(nullptr);
        ui::UserDefaults::standard().reset();
        ManagerTest::TearDown();
    }
    DownloadViewController* screen()
    {
        // The static_cast relies on SetUp having registered DownloadController under this name.
        // The result is a plain pointer, good only while the bus is up.
        return static_cast<DownloadController*>(bus->getController("Download").get())->screen();
    }
    // Sends one command to the Download controller and lets its effects finish. Values travel as
    // std::any, which keeps the exact type given, so callers pass QString and int64_t explicitly
    // instead of a bare literal.
    void send(const char* command, std::initializer_list<std::pair<QString, std::any>> args = {})
    {
        auto message = CommandMessage::make(command);
        for (const auto& [key, value] : args)
            message->set(key, value);
        bus->handleMessage(message, "Download");
        settle();
    }
    // Lets the driver's time pass, then serves queued work, then lays the window out so that
    // frames and cells are current for the next check.
    void settle(double seconds = 0.5)
    {
        if (driver)
            driver->wait(seconds);
        // Stops when nothing is left to serve; the limit of 100 keeps work that queues itself
        // again from hanging the test.
        for (int i = 0; i < 100 && platform::RunLoop::main().serveOnce(); ++i) { }
        if (window)
            window->layoutIfNeeded();
    }
    // Taps the middle of a view in window coordinates, as a finger would. A failed ASSERT leaves
    // only this helper and the calling test goes on, so callers check for themselves whatever they
    // dereference next.
    void tapView(ui::View* view)
    {
        ASSERT_TRUE(view && view->window());
        window->layoutIfNeeded();
        driver->tap(view->convertPointToView(ui::rectCenter(view->bounds()), nullptr));
        settle();
    }
    void tapRow(ui::TableView* table, int section, int row)
    {
        const ui::Rect rect = table->rectForRowAtIndexPath(ui::IndexPath { section, row });
        // The row must be on screen to be hit. Scrolling changes how the table's points map to the
        // window, so the point is converted only after the scroll and the layout.
        table->scrollRectToVisible(rect, false);
        window->layoutIfNeeded();
        driver->tap(table->convertPointToView(ui::rectCenter(rect), nullptr));
        settle();
    }
    // Compares pixels, not objects, so two separate loads of one picture count as equal. A missing
    // image on either side gives false.
    static bool sameImage(const platform::RefPtr<ui::Image>& a, const char* name)
    {
        auto b = ui::Image::imageNamed(name);
        return a && b && a->qimage() == b->qimage();
    }
    // Null when nothing is presented or when the modal controller is of another type. It is asked
    // for afresh at each use, because the panel can be dismissed in between.
    FileDownload* panel() { return dynamic_cast<FileDownload*>(rootController->modalViewController()); }
    void showPanel()
    {
        send("Any.showHidePanel", { { "showOrHide", true } });
        ASSERT_TRUE(panel());
    }
    // After launch, the panel open on its list of files (null without a panel).
    FileViewController* showFileList()
    {
        send("Global.launch");
        showPanel();
        // The ASSERT inside showPanel() ends that helper alone, so the panel is tested again
        // before it is used.
        if (!panel())
            return nullptr;
        // The index is set and the value-changed action is then sent by hand, which together stand
        // for a touch on the second segment.
        panel()->segmentedControl()->setSelectedSegmentIndex(1);
        panel()->segmentedControl()->sendActionsForControlEvents(ui::ControlEventValueChanged);
        settle();
        return panel()->fileController();
    }
    // Offers a 1000-byte attachment. The .invalid domain is reserved and never resolves, so no
    // real server can be reached.
    void download(const char* name)
    {
        send("Download.download", { { "url", QString("http://files.invalid/") + name }, { "mimeType", QString("application/octet-stream") },
                                    { "length", int64_t(1000) }, { "contentDisposition", QString("attachment; filename=") + name } });
    }
    // Presses a button of the download screen's last alert; for the new-task question 0 is No and
    // 1 is Yes.
    void answer(int button)
    {
        ui::AlertView* alert = screen()->lastAlert();
        ASSERT_TRUE(alert && alert->isVisible());
        tapView(alert->buttonAtIndex(button));
    }
    QStringList incompleteNames()
    {
        QStringList out;
        for (const TaskState& state : screen()->downloadAgent()->incompletedList())
            out << state.fileName();
        return out;
    }

    platform::RefPtr<ui::Window> window;
    platform::RefPtr<ui::View> rootView;
    platform::RefPtr<ui::ViewController> rootController;
    platform::RefPtr<GlobalController> bus;
    std::unique_ptr<ui::InputDriver> driver;
    // The lines of the bubble shown last, in its parent; empty when none is.
    QString bubble() const
    {
        // A bubble that has left the root view still may be the last one, so the parent is
        // compared before its text is read. The labels are joined in subview order, giving for
        // example "movie.bin | DownloadFinish".
        ImageBubbleTipsView* tips = ImageBubbleTipsView::lastBubbleTips();
        if (!tips || tips->superview() != rootView.get())
            return QString();
        QStringList lines;
        for (const auto& view : tips->subviews()) {
            if (auto* label = dynamic_cast<ui::Label*>(view.get()))
                lines << label->text();
        }
        return lines.join(" | ");
    }
    QString files;
};

TEST_F(DownloadScreen, QuestionsAnswersAndTheListByTouches)
{
    // Turns on the question asked before a new task is added; the test answers it both ways.
    ui::UserDefaults::standard().setBool(true, "DownloadNewTaskTip");
    download("early.bin");
    EXPECT_FALSE(screen()->lastAlert()) << "dropped before launch";

    send("Global.launch");
    ASSERT_TRUE(screen()->downloadAgent());
    download("first.bin");
    ui::AlertView* question = screen()->lastAlert();
    ASSERT_TRUE(question && question->isVisible());
    EXPECT_EQ(question->tag(), 101);
    EXPECT_TRUE(question->message().contains("first.bin")) << question->message().toStdString();
    EXPECT_EQ(question->buttonTitleAtIndex(0), "No");
    answer(0);
    download("second.bin");
    answer(1);
    // Refreshes the agent's list before it is read, so that the two answers are reflected in it.
    screen()->downloadAgent()->updateTaskList();
    EXPECT_EQ(incompleteNames(), QStringList { "second.bin" }) << "No discards, Yes keeps";

    // The panel: a centred form sheet with the list; a waiting task pauses and resumes on a tap.
    showPanel();
    // Centred in the window: (768 - 540) / 2 = 114 and (1024 - 620) / 2 = 202.
    EXPECT_EQ(panel()->view()->frame(), ui::Rect(114, 202, 540, 620));
    ui::SegmentedControl* segment = panel()->segmentedControl();
    ASSERT_TRUE(segment);
    EXPECT_EQ(segment->tag(), 100);
    EXPECT_EQ(segment->selectedSegmentIndex(), 0);
    EXPECT_EQ(segment->titleForSegmentAtIndex(1), "FileManager");
    {
        // Placed in the bar as built; it keeps its right margin when the sheet is narrower.
        auto fresh = platform::makeRef<FileDownload>(platform::makeRef<DownloadViewController>());
        fresh->view();
        // The switch ends at 400 + 200 = 600, beyond the sheet's 540 points, so it has to move
        // with the right edge once the bar takes the sheet's width.
        EXPECT_EQ(fresh->segmentedControl()->frame(), ui::Rect(400, 5, 200, 35));
        EXPECT_EQ(fresh->segmentedControl()->superview(), fresh->navigationBar());
    }
    ui::TableView* table = screen()->tableView();
    ASSERT_EQ(table->numberOfRowsInSection(0), 1);
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath { 0, 0 }).height(), 68);
    auto* cell = dynamic_cast<DownloadingCell*>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->fileNameLabel()->text(), "second.bin");
    const int status = screen()->downloadAgent()->incompletedList().front().status();
    // Either value is accepted here; what the test needs is that the task is not yet suspended,
    // which is status 2.
    EXPECT_TRUE(status == 0 || status == 1) << status;
    EXPECT_FALSE(cell->fileTypeImage()->image() == nullptr);
    tapRow(table, 0, 0);
    EXPECT_EQ(screen()->downloadAgent()->incompletedList().front().status(), 2) << "running or waiting -> suspended";
    tapRow(table, 0, 0);
    EXPECT_NE(screen()->downloadAgent()->incompletedList().front().status(), 2) << "suspended -> started";

    // Delete in edit mode; then both lists are empty: Edit off, Clean silent.
    ui::NavigationBar* bar = panel()->navigationBar();
    tapView(bar->rightView());
    EXPECT_TRUE(screen()->isEditing());
    table->layoutIfNeeded();
    // Fetched again, because the table may show another cell object once editing has begun.
    cell = dynamic_cast<DownloadingCell*>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    ASSERT_TRUE(cell);
    // Deleting takes two touches: the edit control brings up the confirmation, and only then does
    // the delete button have a place to be tapped.
    driver->tap(cell->convertPointToView(ui::rectCenter(cell->editControlRect()), nullptr));
    settle();
    driver->tap(cell->convertPointToView(ui::rectCenter(cell->deleteButtonRect()), nullptr));
    settle();
    EXPECT_TRUE(screen()->downloadAgent()->isItemListEmpty());
    // Alerts are compared by pointer: if the last one is still the same object, no new question
    // was raised.
    ui::AlertView* before = screen()->lastAlert();
    tapView(bar->leftView()); // "Clean"
    EXPECT_EQ(screen()->lastAlert(), before) << "nothing to clean, nothing asked";
    tapView(bar->rightView()); // "Complete"
    EXPECT_FALSE(screen()->isEditing());
    EXPECT_FALSE(ui::navigationItemOf(*screen()).rightBarButtonItem()->isEnabled());

    // Hidden in edit mode, it comes back outside it.
    tapView(bar->rightView());
    EXPECT_FALSE(screen()->isEditing()) << "a disabled Edit does nothing";
    // Called directly because the Edit button is disabled for an empty list. Switching to the
    // files and back must then end editing and restore the Edit and Close titles.
    screen()->changeEdittingState();
    segment->setSelectedSegmentIndex(1);
    segment->sendActionsForControlEvents(ui::ControlEventValueChanged);
    settle();
    segment->setSelectedSegmentIndex(0);
    segment->sendActionsForControlEvents(ui::ControlEventValueChanged);
    settle();
    EXPECT_FALSE(screen()->isEditing());
    EXPECT_EQ(ui::navigationItemOf(*screen()).rightBarButtonItem()->title(), "Edit");
    EXPECT_EQ(ui::navigationItemOf(*screen()).leftBarButtonItem()->title(), "Close");
    tapView(bar->leftView());
    EXPECT_FALSE(panel()) << "Close";
}

TEST_F(DownloadScreen, TheFileListOpensCleansAndOffersInstallation)
{
    QImage picture(30, 20, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    // PNG data under an upper-case JPG name: the viewer has to match the extension without regard
    // to case and decode by content. The one-byte photo.jpeg has a known extension but no picture
    // in it.
    ASSERT_TRUE(picture.save(files + "photo.JPG", "PNG"));
    ASSERT_TRUE(writeBytes(files + "photo.jpeg", "x"));
    ASSERT_TRUE(writeBytes(files + "page.htm", "<p>x</p>"));
    ASSERT_TRUE(writeBytes(files + "game.IPA", "pkg"));
    ASSERT_TRUE(QDir().mkpath(files + "sub"));
    FileViewController* list = showFileList();
    ASSERT_NE(list, nullptr);
    ui::SegmentedControl* segment = panel()->segmentedControl();
    ASSERT_EQ(panel()->topViewController(), list);
    FileAgent* agent = list->fileAgent();
    ASSERT_EQ(agent->fileCount(), 4) << "the sub-folder is not listed";
    // Finds a row by file name, so the test does not depend on the order in which the folder is
    // listed; -1 when the name is absent.
    auto rowOf = [&](const char* name) {
        for (int i = 0; i < agent->fileCount(); ++i) {
            if (agent->nameAtIndex(i) == name)
                return i;
        }
        return -1;
    };
    ui::TableView* table = list->tableView();

    // A missing file, an unsupported one, a page (nothing), then the picture.
    ASSERT_TRUE(removeFile(files + "photo.jpeg"));
    tapRow(table, 0, rowOf("photo.jpeg"));
    ASSERT_TRUE(panel()->lastNotice());
    EXPECT_EQ(panel()->lastNotice()->message(), "FileNotExisted");
    tapView(panel()->lastNotice()->buttonAtIndex(0));
    ASSERT_TRUE(writeBytes(files + "photo.jpeg", "x"));
    tapRow(table, 0, rowOf("photo.jpeg"));
    EXPECT_EQ(panel()->lastNotice()->message(), "FileUnsupported");
    tapView(panel()->lastNotice()->buttonAtIndex(0));
    // Kept so that the page's tap can be shown to raise no new notice and push no viewer.
    ui::AlertView* last = panel()->lastNotice();
    tapRow(table, 0, rowOf("page.htm"));
    EXPECT_EQ(panel()->lastNotice(), last);
    EXPECT_EQ(panel()->topViewController(), list);

    tapRow(table, 0, rowOf("photo.JPG"));
    // Checked again because opening a file changes the presentation style from form sheet to full
    // screen; the switch hides with it, and going back restores both.
    ASSERT_NE(panel(), nullptr);
    ui::ViewController* viewer = panel()->topViewController();
    ASSERT_NE(viewer, list);
    EXPECT_EQ(viewer->title(), "photo.JPG");
    EXPECT_EQ(panel()->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(segment->isHidden());
    auto* scroll = dynamic_cast<ui::ScrollView*>(viewer->view());
    ASSERT_TRUE(scroll);
    // The content keeps the picture's own 30 x 20 size and is not stretched to the screen.
    EXPECT_EQ(scroll->contentSize(), ui::Size(30, 20));
    tapView(panel()->navigationBar()->backView());
    ASSERT_TRUE(panel());
    EXPECT_EQ(panel()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_EQ(panel()->view()->frame(), ui::Rect(114, 202, 540, 620));
    EXPECT_FALSE(segment->isHidden());

    // Without an installer a package says so; with one it is offered.
    tapRow(table, 0, rowOf("game.IPA"));
    // Package messages come from the list's own alert, while the earlier file notices came from
    // the panel.
    ASSERT_TRUE(list->lastAlert());
    EXPECT_EQ(list->lastAlert()->message(), "FileUnsupported");
    tapView(list->lastAlert()->buttonAtIndex(0));
    // Shared with the installer registry, so the test can still read the recorded paths after
    // handing it over.
    auto installer = std::make_shared<AvailableInstaller>();
    IPackageInstaller::setCurrent(installer);
    // The writability probe leaves its file in the bundle: a temporary one.
    ASSERT_TRUE(createDirectory(root() + "bundle"));
    SystemDevice::instance().setBundlePath(root() + "bundle");
    tapRow(table, 0, rowOf("game.IPA"));
    ASSERT_TRUE(list->lastAlert());
    EXPECT_EQ(list->lastAlert()->title(), "InstallTip");
    EXPECT_EQ(list->lastAlert()->message(), "game.IPA");
    tapView(list->lastAlert()->buttonAtIndex(0));
    EXPECT_TRUE(installer->installed().isEmpty()) << "No installs nothing";
    tapRow(table, 0, rowOf("game.IPA"));
    tapView(list->lastAlert()->buttonAtIndex(1));
    // Each pass moves the test clock by 0.05 s, so delayed steps come due while waiting. The paths
    // are checked below, which also catches a wait that ended without an install.
    platform::RunLoop::main().runUntil([&] {
        platform::Clock::advance(0.05);
        return !installer->installed().isEmpty();
    });
    EXPECT_EQ(installer->installed(), QStringList { files + "game.IPA" }) << "the row's own file";
    // The success message can come later than the install call itself, so it gets its own wait.
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] {
        platform::Clock::advance(0.05);
        return VqInstall::lastAlert() && VqInstall::lastAlert()->isVisible();
    }, 5.0));
    EXPECT_EQ(VqInstall::lastAlert()->message(), "game.IPAInstallOK");
    tapView(VqInstall::lastAlert()->buttonAtIndex(0));

    // "Clean" asks, and stops at a file it cannot remove.
    tapView(panel()->navigationBar()->rightView());
    ASSERT_TRUE(list->isEditing());
    tapView(panel()->navigationBar()->leftView());
    ASSERT_TRUE(list->lastAlert());
    EXPECT_EQ(list->lastAlert()->message(), "FileDeleteAllConfirm");
    // Button 1 confirms. The listed files go and editing ends, while the unlisted sub-folder stays
    // on disk.
    tapView(list->lastAlert()->buttonAtIndex(1));
    EXPECT_FALSE(list->isEditing());
    EXPECT_EQ(agent->fileCount(), 0);
    EXPECT_TRUE(QDir(files + "sub").exists()) << "sub-folders are never deleted";
    tapView(panel()->navigationBar()->rightView());
    EXPECT_FALSE(list->isEditing()) << "Edit is off for an empty list";
    // Edit is disabled here, so editing is entered by a direct call to reach Clean on an empty
    // list. Unlike the download list, this one still asks.
    list->changeEdittingState();
    tapView(panel()->navigationBar()->leftView());
    EXPECT_EQ(list->lastAlert()->message(), "FileDeleteAllConfirm") << "asks even when empty";
    tapView(list->lastAlert()->buttonAtIndex(0));
}

// A sound plays in a page of ours; its end brings the panel back as a form
// sheet with its switch.
TEST_F(DownloadScreen, ASoundPlaysFullScreenAndItsEndBringsTheListBack)
{
    // 0.2 s of 8 kHz, 8-bit mono silence, byte for byte.
    const int samples = 1600;
    QByteArray wav("RIFF");
    // WAV numbers are little-endian: the low byte is appended first, whatever the byte order of
    // the machine.
    auto le32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) wav.append(char((v >> (8 * i)) & 0xFF)); };
    auto le16 = [&](uint16_t v) { wav.append(char(v & 0xFF)); wav.append(char(v >> 8)); };
    // The RIFF size leaves out its own 8-byte header: 4 for "WAVE", 24 for the format chunk, 8 for
    // the data header, then the samples, here 1636 in a file of 1644 bytes.
    le32(36 + samples);
    wav.append("WAVEfmt ");
    le32(16);
    le16(1); // PCM
    le16(1); // mono
    // Sample rate, then bytes per second. They are equal because one mono 8-bit sample is one
    // byte; the block size of 1 and the 8 bits per sample follow.
    le32(8000);
    le32(8000);
    le16(1);
    le16(8);
    wav.append("data");
    le32(samples);
    // 8-bit WAV samples are unsigned, so silence is the midpoint 0x80 and not zero.
    wav.append(QByteArray(samples, char(0x80)));
    ASSERT_TRUE(writeBytes(files + "beep.wav", wav));
    FileViewController* list = showFileList();
    ASSERT_NE(list, nullptr);
    ui::SegmentedControl* segment = panel()->segmentedControl();
    ASSERT_EQ(list->fileAgent()->fileCount(), 1);
    tapRow(list->tableView(), 0, 0);
    ASSERT_TRUE(panel());
    ui::ViewController* player = panel()->topViewController();
    ASSERT_NE(player, list);
    EXPECT_EQ(player->title(), "beep.wav");
    EXPECT_EQ(panel()->modalPresentationStyle(), ui::ModalPresentationStyle::FullScreen);
    EXPECT_TRUE(segment->isHidden());
    // The player hides the navigation bar too, so there is no Back to tap and the return depends
    // on the end of playback.
    EXPECT_TRUE(panel()->isNavigationBarHidden());
    ASSERT_TRUE(platform::RunLoop::main().runUntil([&] {
        platform::Clock::advance(0.05);
        // panel() is tested on each pass, since it may be null for a moment while the sheet is
        // presented again.
        return panel() && panel()->topViewController() == list;
    }, 20.0)) << "the end of playback was never heard";
    settle();
    EXPECT_EQ(panel()->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
    EXPECT_FALSE(panel()->isNavigationBarHidden());
    EXPECT_FALSE(segment->isHidden());
}

// From the page's hand-over to the finished row, against the loopback peer.
TEST_F(DownloadScreen, ADownloadFromTheQuestionToTheFinishedRow)
{
    // Replaces the fixture's limit of 0 tasks before launch, so that this one download can run.
    downloadSettings(QStringLiteral("ConnectionTimeout=3600\nConcurrentTaskNum=1\n"));
    startPeer();
    ui::UserDefaults::standard().setBool(true, "DownloadNewTaskTip");
    // Both tips are switched on: one asks before the task is added, the other announces its end.
    ui::UserDefaults::standard().setBool(true, "DownloadFinishTip");
    send("Global.launch");
    showPanel();
    send("Download.download", { { "url", url("/dl/file/big.bin?size=400000&throttle=100000") }, { "mimeType", QString("application/octet-stream") },
                                { "length", int64_t(400000) }, { "contentDisposition", QString("attachment; filename=movie.bin") } });
    ui::AlertView* question = screen()->lastAlert();
    ASSERT_TRUE(question && question->isVisible());
    EXPECT_EQ(question->tag(), 101);
    EXPECT_TRUE(question->message().contains("movie.bin")) << question->message().toStdString();
    answer(1);
    // Accepting the question also shows a bubble saying that the task is in the list.
    EXPECT_EQ(bubble(), "movie.bin | DownloadAlreadyInList");

    // The visible cell's bar and size text grow while the peer sends.
    ui::TableView* table = screen()->tableView();
    DownloadingCell* cell = nullptr;
    ASSERT_TRUE(drive([&] {
        // Cells are brought up to date by layout, and a row without a visible cell gives null, so
        // both steps are repeated on each pass.
        window->layoutIfNeeded();
        cell = dynamic_cast<DownloadingCell*>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
        return cell && cell->progress() > 0.0f;
    }, 30));
    // Read with no run loop turn since the wait ended, so this value and the bar width compared
    // below belong to the same moment.
    const float first = cell->progress();
    const QString firstSize = cell->fileSizeLabel()->text();
    // The total is 400000 / 1024 = 390.625, shown rounded as 390.63KB.
    EXPECT_TRUE(firstSize.endsWith("/390.63KB")) << firstSize.toStdString();
    EXPECT_TRUE(sameImage(cell->fileTypeImage()->image(), "download_downloading.png"));
    EXPECT_TRUE(sameImage(cell->progressView()->image(), "progress/progress_ing.png"));
    EXPECT_GT(cell->progressView()->frame().width(), 0);
    EXPECT_FLOAT_EQ(float(cell->progressView()->frame().width()), float(cell->progressBackground()->bounds().width()) * first);

    // A tap on the running row pauses it: the paused icon and bar.
    auto shownCell = [&] {
        window->layoutIfNeeded();
        return dynamic_cast<DownloadingCell*>(table->cellForRowAtIndexPath(ui::IndexPath { 0, 0 }));
    };
    tapRow(table, 0, 0);
    ASSERT_TRUE(drive([&] {
        DownloadingCell* now = shownCell();
        return now && sameImage(now->fileTypeImage()->image(), "download_paused.png");
    }, 30));
    cell = shownCell();
    EXPECT_TRUE(sameImage(cell->progressView()->image(), "progress/progress_pause.png"));
    const float paused = cell->progress();
    EXPECT_LT(paused, 1.0f);
    EXPECT_EQ(table->numberOfRowsInSection(1), 0);

    // Another tap resumes it where it stood.
    tapRow(table, 0, 0);
    ASSERT_TRUE(drive([&] {
        DownloadingCell* now = shownCell();
        // No cell also counts: the download may finish between two looks and leave section 0.
        // Otherwise progress must pass the paused value, which shows that it goes on from there.
        return !now || (sameImage(now->fileTypeImage()->image(), "download_downloading.png")
                        && sameImage(now->progressView()->image(), "progress/progress_ing.png") && now->progress() > paused);
    }, 30));

    // At the end: the finish bubble and the row among the finished ones.
    ASSERT_TRUE(drive([&] { return table->numberOfRowsInSection(1) == 1; }, 30));
    EXPECT_EQ(table->numberOfRowsInSection(0), 0);
    EXPECT_EQ(table->rectForRowAtIndexPath(ui::IndexPath { 1, 0 }).height(), 56);
    EXPECT_EQ(bubble(), "movie.bin | DownloadFinish");
}

// Counts dark points as a sign that text has been drawn. It samples every second pixel both ways,
// about a quarter of them, and takes a grey level below 100 as dark; an empty image gives 0.
int darkPixels(const QImage& image)
{
    int dark = 0;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            dark += qGray(image.pixel(x, y)) < 100;
    return dark;
}

TEST_F(DownloadScreen, ATextFileShowsItsText)
{
    ASSERT_TRUE(writeBytes(files + "notes.txt", "plain words here"));
    FileViewController* list = showFileList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->fileAgent()->fileCount(), 1);
    tapRow(list->tableView(), 0, 0);
    ui::ViewController* viewer = panel()->topViewController();
    ASSERT_NE(viewer, list);
    EXPECT_EQ(viewer->title(), "notes.txt");
    auto* web = dynamic_cast<SystemWebView*>(viewer->view());
    ASSERT_TRUE(web);
    // Read, not run: the viewer's page has no scripts, so its text shows as drawn.
    EXPECT_TRUE(drive([&] { return darkPixels(web->picture()) > 20; }, 30));
    // With scripts running this would return "scripts ran"; an empty string shows that the
    // expression was not evaluated.
    EXPECT_TRUE(web->stringByEvaluatingJavaScriptFromString("'scripts ' + 'ran'").isEmpty());
    tapView(panel()->navigationBar()->backView());
    EXPECT_EQ(panel()->topViewController(), list);
}

// A PDF file of one page, written out by hand with its cross-reference table.
QByteArray onePagePdf()
{
    // Objects 1 to 4 in order, referring to each other by number. The /Length of 27 counts the 26
    // characters of drawing operators and their newline, so it must be counted again if the
    // drawing changes.
    const QByteArray objects[] = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>",
        "<< /Length 27 >>\nstream\n0 0 0 rg 20 20 160 60 re f\nendstream",
    };
    QByteArray pdf = "%PDF-1.4\n";
    QList<int> offsets;
    for (int i = 0; i < 4; ++i) {
        // Taken before the object is appended, because the table needs the byte where each object
        // starts. The first is at 9, just after the header line.
        offsets << pdf.size();
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const int xref = pdf.size();
    // Five entries: the free entry 0 and the four objects, matching /Size 5. An entry must be
    // exactly 20 bytes, so the space before the line feed and the ten-digit padding count.
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (int offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size 5 /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

// Looks for the library's file name in the process's own memory map, which Linux exposes as text.
// It also gives false when the map cannot be opened.
bool pdfLibraryMapped()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libpoppler");
}

// A PDF opens as pictures of its pages at the screen's width; one Poppler
// cannot read says so. The PDF library comes in with the first PDF only.
TEST_F(DownloadScreen, APdfShowsItsPagesAsPictures)
{
    // Holds only if no earlier test in the same process has already brought the library in.
    EXPECT_FALSE(pdfLibraryMapped());
    ASSERT_TRUE(writeBytes(files + "sheet.pdf", onePagePdf()));
    ASSERT_TRUE(writeBytes(files + "broken.pdf", "%PDF-1.4 nothing more"));
    FileViewController* list = showFileList();
    ASSERT_NE(list, nullptr);
    FileAgent* agent = list->fileAgent();
    ASSERT_EQ(agent->fileCount(), 2);
    // The listing order is not assumed: with two files, the broken one is at 1 - sheet.
    const int sheet = agent->nameAtIndex(0) == "sheet.pdf" ? 0 : 1;
    tapRow(list->tableView(), 0, 1 - sheet);
    ASSERT_TRUE(panel()->lastNotice());
    EXPECT_EQ(panel()->lastNotice()->message(), "FileUnsupported");
    tapView(panel()->lastNotice()->buttonAtIndex(0));

    tapRow(list->tableView(), 0, sheet);
    ui::ViewController* viewer = panel()->topViewController();
    ASSERT_NE(viewer, list);
    EXPECT_EQ(viewer->title(), "sheet.pdf");
    auto* scroll = dynamic_cast<ui::ScrollView*>(viewer->view());
    ASSERT_TRUE(scroll);
    ui::ImageView* first = nullptr;
    for (const auto& sub : scroll->subviews()) {
        // Passes over subviews that are not image views or have no picture yet. The loop can end
        // with null or with an empty view, and the check after it rejects both.
        if ((first = dynamic_cast<ui::ImageView*>(sub.get())) && first->image())
            break;
    }
    ASSERT_TRUE(first && first->image());
    const QImage page = first->image()->qimage();
    // 200 x 100 points drawn at the viewer's width: the black box inside white.
    EXPECT_EQ(page.width(), int(scroll->bounds().width()));
    // The page is twice as wide as it is high, so a width of 768 gives a height near 384; two
    // pixels are left for rounding.
    EXPECT_NEAR(page.height(), page.width() / 2, 2);
    // The mask drops the alpha byte. The box leaves a 20-point margin, about 76 pixels at a width
    // of 768, so the centre is black and (2, 2) is on the white paper.
    EXPECT_EQ(page.pixel(page.width() / 2, page.height() / 2) & 0xffffff, 0x000000u);
    EXPECT_EQ(page.pixel(2, 2) & 0xffffff, 0xffffffu);
    EXPECT_TRUE(pdfLibraryMapped());
}

TEST_F(DownloadScreen, PromptsBecomeBubbleLines)
{
    send("Global.launch");
    const struct {
        int type;
        const char* expected;
    } cases[] = {
        { 3, "a.bin | DownloadFinish" }, { 6, "a.bin | DownloadAlreadyInList" }, { 8, "a.bin" }, { 9, "a.bin | DownloadFail" },
    };
    for (const auto& c : cases) {
        screen()->showPromptForActionType(c.type, "a.bin");
        EXPECT_EQ(bubble(), c.expected) << c.type;
        const ui::Rect frame = ImageBubbleTipsView::lastBubbleTips()->frame();
        // The bubble's lower edge stays 75 points above the bottom of the root view, at 949, with
        // one line or two.
        EXPECT_EQ(frame.bottom(), 1024 - 75) << c.type;
        // Hidden before the next round, so that a type which showed nothing could not pass on the
        // text of the previous bubble.
        ImageBubbleTipsView::lastBubbleTips()->hide();
    }
    // Kept as a reference point: types 2 and 10 must leave the last bubble pointer as it was.
    ImageBubbleTipsView* before = ImageBubbleTipsView::lastBubbleTips();
    screen()->showPromptForActionType(2, "a.bin");
    screen()->showPromptForActionType(10, "a.bin");
    EXPECT_EQ(ImageBubbleTipsView::lastBubbleTips(), before) << "no bubble for other types";
}

} // namespace
