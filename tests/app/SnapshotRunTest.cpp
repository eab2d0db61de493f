#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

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
        ASSERT_EQ(runBrowser("--data " + data.path() + " --scale " + c.scale + " --snapshot " + png), 0) << c.scale;
        QImage image(QString::fromStdString(png));
        ASSERT_FALSE(image.isNull()) << c.scale;
        EXPECT_EQ(image.width(), c.width);
        EXPECT_EQ(image.height(), c.height);
        // Nothing covers the empty root view yet: the window shows black.
        for (QPoint p : { QPoint(0, 0), QPoint(c.width / 2, c.height / 2), QPoint(c.width - 1, c.height - 1) })
            EXPECT_EQ(image.pixel(p), qRgb(0, 0, 0)) << p.x() << "," << p.y();
        // The start-up copied the bundle's data into the documents folder.
        EXPECT_TRUE(QFileInfo::exists(QString::fromStdString(data.file("Documents/Brisenda/setting/defsetting.ini"))));
    }
}

TEST(SnapshotRun, BadLineExitsWithoutStarting)
{
    testsupport::TempDir data;
    EXPECT_EQ(runBrowser("--data " + data.path() + " --scale 3 --snapshot " + data.file("out.png")), 2);
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data.file("out.png"))));
    EXPECT_FALSE(QFileInfo::exists(QString::fromStdString(data.file("Documents"))));
}

TEST(SnapshotRun, UnwritableSnapshotFailsTheRun)
{
    testsupport::TempDir data;
    EXPECT_EQ(runBrowser("--data " + data.path() + " --snapshot " + data.file("no/such/folder/out.png")), 1);
}

} // namespace
