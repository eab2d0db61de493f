/*
 * Runs package installations with a recording installer in place of the real one, and checks which
 * path and bytes reach it and which alert follows. A test makes the fake current, writes a
 * package, remembers the last alert and calls install(); outcome() then serves the main loop until
 * a different alert is there. The old alert must be read before install(), because only the
 * changed pointer tells that the outcome has arrived.
 */
#include "downloads/ui/VqInstall.h"

#include "downloads/ui/IPackageInstaller.h"
#include "foundation/files/VqFileUtil.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/AlertView.h"
#include "tests/downloads/engine/DownloadTestSupport.h"

#include <QGuiApplication>
#include <mutex>
#include <thread>

using namespace dltest;

namespace {

// Records what it was asked to install, with the bytes found there.
class FakeInstaller : public IPackageInstaller {
public:
    explicit FakeInstaller(int result) : m_result(result) { }
    bool available() const override { return true; }
    int install(const QString& path) override
    {
        // The call can come from a thread other than the test's, as in the last test. The tests
        // read the lists without the lock, but only after the alert or a join() has shown that the
        // call is over.
        std::lock_guard<std::mutex> hold(lock);
        paths << path;
        // Read during the call, so the check does not depend on the side copy still existing
        // afterwards.
        contents << readBytes(path);
        return m_result;
    }
    std::mutex lock;
    QStringList paths;
    QList<QByteArray> contents;
    int m_result;
};

class VqInstallTest : public DownloadTest {
protected:
    void SetUp() override
    {
        // QGuiApplication keeps references to argc and argv, so they must outlive this function.
        // The application is created once, because a process can have only one, and stays for the
        // later tests.
        static int argc = 1;
        static char name[] = "downloads_tests";
        static char* argv[] = { name, nullptr };
        if (!QCoreApplication::instance())
            new QGuiApplication(argc, argv);
        DownloadTest::SetUp();
        folder = root() + "dl/";
        ASSERT_TRUE(createDirectory(folder));
        parent = platform::makeRef<ui::View>(ui::Rect(0, 0, 540, 620));
    }
    void TearDown() override
    {
        // Keeps a fake from staying current: the default-installer test sets none and relies on
        // that.
        IPackageInstaller::setCurrent(nullptr);
        DownloadTest::TearDown();
    }
    // Serves the main loop until the outcome alert appears, moving the clock
    // past the 0.1 s pause.
    QString outcome(ui::AlertView* before)
    {
        const bool shown = platform::RunLoop::main().runUntil([&] {
            platform::Clock::advance(0.05);
            return VqInstall::lastAlert() != before;
        }, 10);
        // If the wait gives up, this text makes the comparison fail with a readable message.
        return shown ? VqInstall::lastAlert()->message() : QStringLiteral("(no alert)");
    }
    QString folder;
    platform::RefPtr<ui::View> parent;
};

TEST_F(VqInstallTest, AFreshSideCopyIsInstalledUnderTheBlockingView)
{
    auto fake = std::make_shared<FakeInstaller>(0);
    IPackageInstaller::setCurrent(fake);
    ASSERT_TRUE(writeBytes(folder + "game.ipa", "new package"));
    // The side copy's name is already taken by other bytes; the contents check below shows that
    // they were replaced.
    ASSERT_TRUE(writeBytes(folder + "game_temp.ipa", "stale or planted"));
    ui::AlertView* before = VqInstall::lastAlert();
    VqInstall::install(folder + "game.ipa", parent.get());
    // On the main thread install() returns with the view still up; it goes by the time the alert
    // is there.
    ASSERT_EQ(parent->subviews().size(), 1u);
    EXPECT_EQ(parent->subviews()[0]->frame(), parent->bounds());
    EXPECT_EQ(outcome(before), "game.ipaInstallOK");
    EXPECT_TRUE(parent->subviews().empty());
    ASSERT_EQ(fake->paths, QStringList({ folder + "game_temp.ipa" }));
    EXPECT_EQ(fake->contents[0], QByteArray("new package"));
}

TEST_F(VqInstallTest, OnlyZeroIsSuccessAndAFailedCopyInstallsNothing)
{
    auto fake = std::make_shared<FakeInstaller>(1);
    IPackageInstaller::setCurrent(fake);
    ASSERT_TRUE(writeBytes(folder + "APP.IPA", "caps"));
    ui::AlertView* before = VqInstall::lastAlert();
    VqInstall::install(folder + "APP.IPA", parent.get());
    EXPECT_EQ(outcome(before), "APP.IPAInstallFail");
    EXPECT_EQ(fake->paths, QStringList({ folder + "APP.IPA" })); // no ".ipa": its own path

    // The first ".ipa" is in a folder name: the side copy's folder is
    // missing, the copy fails and nothing is installed.
    ASSERT_TRUE(createDirectory(folder + "pkg.ipa.d"));
    // As game.ipa gives game_temp.ipa, this path would lead into pkg_temp.ipa.d, which does not
    // exist.
    ASSERT_TRUE(writeBytes(folder + "pkg.ipa.d/x.ipa", "x"));
    // The installer would now report success, so a failure can only come from the steps before it.
    // The path count stays at 1, left from APP.IPA.
    fake->m_result = 0;
    before = VqInstall::lastAlert();
    VqInstall::install(folder + "pkg.ipa.d/x.ipa", parent.get());
    EXPECT_EQ(outcome(before), "x.ipaInstallFail");
    EXPECT_EQ(fake->paths.size(), 1);
    // A missing package: nothing to install either.
    before = VqInstall::lastAlert();
    VqInstall::install(folder + "gone.ipa", parent.get());
    EXPECT_EQ(outcome(before), "gone.ipaInstallFail");
    EXPECT_EQ(fake->paths.size(), 1);
}

TEST_F(VqInstallTest, TheDefaultInstallerIsUnavailableAndFails)
{
    EXPECT_FALSE(IPackageInstaller::current()->available());
    EXPECT_EQ(IPackageInstaller::current()->install(folder + "a.ipa"), -1);
}

TEST_F(VqInstallTest, FromAnotherThreadItReturnsAfterTheInstallation)
{
    auto fake = std::make_shared<FakeInstaller>(0);
    IPackageInstaller::setCurrent(fake);
    ASSERT_TRUE(writeBytes(folder + "t.ipa", "t"));
    ui::AlertView* before = VqInstall::lastAlert();
    // join() blocks the main thread, so the installation has to finish without the main loop being
    // served. The alert is then awaited as usual.
    std::thread([&] { VqInstall::install(folder + "t.ipa", parent.get()); }).join();
    EXPECT_EQ(fake->paths.size(), 1); // done before install() returned
    EXPECT_EQ(outcome(before), "t.ipaInstallOK");
    EXPECT_TRUE(parent->subviews().empty());
}

} // namespace
