#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

namespace {

// Runs the built browser headless with a fresh data root; answers its exit code.
int runBrowser(const std::string& arguments)
{
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " BRISENDA_BINARY_DIR
                          "/app/brisenda " + arguments + " 2>/dev/null";
    int status = std::system(command.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

struct BrowserRun {
    int code;
    std::string out, err;
};

// The same, keeping what the browser wrote (into files of the given folder).
BrowserRun runBrowserKeepingOutput(const testsupport::TempDir& scratch, const std::string& arguments)
{
    const std::string out = scratch.file("stdout"), err = scratch.file("stderr");
    std::string command = "env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=offscreen " BRISENDA_BINARY_DIR
                          "/app/brisenda " + arguments + " >" + out + " 2>" + err;
    int status = std::system(command.c_str());
    auto read = [](const std::string& path) {
        std::ifstream in(path);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    return { WIFEXITED(status) ? WEXITSTATUS(status) : -1, read(out), read(err) };
}

TEST(SnapshotRun, HelpPrintsTheUsageAndSucceeds)
{
    testsupport::TempDir scratch;
    for (const char* option : { "--help", "-h" }) {
        BrowserRun run = runBrowserKeepingOutput(scratch, option);
        EXPECT_EQ(run.code, 0) << option;
        EXPECT_EQ(run.out.rfind("usage: brisenda ", 0), 0u) << run.out;
        EXPECT_EQ(run.err, "") << option;
    }
}

TEST(SnapshotRun, ADataRootThatCannotBeMadeIsOneClearLineAndExitCodeTwo)
{
    testsupport::TempDir scratch;
    std::ofstream(scratch.file("a-file")) << "x";
    struct Case {
        std::string root;
        const char* says;
    } cases[] = {
        { "/proc/x", "cannot create the data folder /proc/x/" },
        { scratch.file("a-file"), "is not a folder" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        BrowserRun run = runBrowserKeepingOutput(scratch, "--data " + c.root + " --snapshot " + scratch.file("out.png"));
        EXPECT_EQ(run.code, 2);
        EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
        EXPECT_EQ(run.err.rfind("brisenda: ", 0), 0u) << run.err;
        EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
        EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(scratch.file("out.png"))));
    }
}

TEST(SnapshotRun, WritesTheComposedWindowAndExits)
{
    struct Case {
        const char* scale;
        int width, height;
    } cases[] = { { "1", 768, 1024 }, { "2", 1536, 2048 } };
    for (const Case& c : cases) {
        testsupport::TempDir data;
        const std::string png = data.file("out.png");
        // The start page may still be loading when the time is up: the
        // picture is written either way.
        const int code = runBrowser("--data " + data.path() + " --scale " + c.scale + " --snapshot-timeout 2 --snapshot " + png);
        ASSERT_TRUE(code == 0 || code == 3) << c.scale << " " << code;
        QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull()) << c.scale;
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        // Black only above the application frame; the tab bar and the
        // toolbar stand under it.
        const int k = c.width / 768;
        EXPECT_EQ(image.pixel(10 * k, 10 * k), qRgb(0, 0, 0));
        for (QPoint p : { QPoint(600 * k, 40 * k), QPoint(760 * k, 70 * k) })
            EXPECT_NE(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        // The start-up copied the bundle's data into the documents folder.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data.file("Documents/Brisenda/setting/defsetting.ini"))));
    }
}

// The browser's lines on stderr (the libraries add their own).
std::vector<std::string> ownLines(const std::string& err)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < err.size()) {
        size_t end = err.find('\n', start);
        if (end == std::string::npos)
            end = err.size();
        std::string line = err.substr(start, end - start);
        if (line.rfind("brisenda: ", 0) == 0)
            lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

class SnapshotPeerRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.start(scratch.file("requests.log"), {}, { "--with", "chrome_behaviours" })) << peer.error();
    }
    // One run on a fresh data root whose user has seen the first-run guide
    // (it would cover the window); the picture under `name`.
    BrowserRun run(const std::string& path, const std::string& name, const std::string& extra = "")
    {
        testsupport::TempDir data;
        std::filesystem::create_directories(data.file("Library/Preferences"));
        std::ofstream(data.file("Library/Preferences/UserDefaults.json")) << "{\"NewUserGuideHasShown\": true}";
        return runBrowserKeepingOutput(scratch, "--data " + data.path() + " " + extra + " --snapshot " + scratch.file(name) + " '" + peer.url(path) + "'");
    }
    QImage picture(const std::string& name) { return QImage(QString::fromStdString(scratch.file(name))); }

    testsupport::TempDir scratch;
    testsupport::HttpPeer peer;
};

// The application frame starts 20 points down, under the status bar.
constexpr int kTop = 20;

TEST_F(SnapshotPeerRun, APageAnsweredLaterIsShownUnderTheTabBarAndToolbar)
{
    BrowserRun done = run("/coloured?delay=2&colour=00a050", "page.png");
    ASSERT_EQ(done.code, 0) << done.err;
    EXPECT_TRUE(ownLines(done.err).empty()) << done.err;
    QImage image = picture("page.png");
    ASSERT_EQ(image.size(), QSize(768, 1024));
    // The page's colour block fills the page area from 79 down.
    for (QPoint p : { QPoint(5, kTop + 80), QPoint(400, kTop + 500), QPoint(760, 1020) })
        EXPECT_EQ(image.pixel(p), qRgb(0x00, 0xa0, 0x50)) << p.x() << "," << p.y();
    // The one selected tab is light, the bar around it dark.
    const QColor tab = image.pixelColor(120, kTop + 30), bar = image.pixelColor(400, kTop + 30);
    EXPECT_GT(tab.lightness(), 200);
    EXPECT_LT(bar.lightness(), 100);
    // The toolbar is light, the address field in it white.
    EXPECT_GT(image.pixelColor(195, kTop + 45).lightness(), 180);
    EXPECT_EQ(image.pixel(400, kTop + 45), qRgb(255, 255, 255));
}

TEST_F(SnapshotPeerRun, TheTabTitleDrawsChineseGlyphs)
{
    ASSERT_EQ(run("/coloured?delay=1&title=%E6%B5%8B%E8%AF%95%E9%A1%B5", "a.png").code, 0);
    ASSERT_EQ(run("/coloured?delay=1&title=%E6%96%B0%E9%97%BB%E7%BD%91", "b.png").code, 0);
    // The label's rectangle: missing glyphs would draw equal boxes.
    const QRect label(44, kTop + 12, 160, 17);
    EXPECT_NE(picture("a.png").copy(label), picture("b.png").copy(label));
}

TEST_F(SnapshotPeerRun, AStalledReplyIsWrittenAfterTheTimeOutWithOneLine)
{
    BrowserRun stalled = run("/stall", "stall.png", "--snapshot-timeout 3");
    EXPECT_EQ(stalled.code, 3);
    ASSERT_EQ(ownLines(stalled.err).size(), 1u) << stalled.err;
    EXPECT_NE(ownLines(stalled.err)[0].find("not ready after 3 s"), std::string::npos);
    EXPECT_FALSE(picture("stall.png").isNull());
}

TEST(SnapshotRun, BadLineExitsWithoutStarting)
{
    testsupport::TempDir data;
    EXPECT_EQ(runBrowser("--data " + data.path() + " --scale 3 --snapshot " + data.file("out.png")), 2);
    EXPECT_EQ(runBrowser("--data " + data.path() + " --snapshot-timeout 0 --snapshot " + data.file("out.png")), 2);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data.file("out.png"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data.file("Documents"))));
}

TEST(SnapshotRun, UnwritableSnapshotFailsTheRun)
{
    testsupport::TempDir data;
    EXPECT_EQ(runBrowser("--data " + data.path() + " --snapshot-timeout 2 --snapshot " + data.file("no/such/folder/out.png")), 1);
}

} // namespace
