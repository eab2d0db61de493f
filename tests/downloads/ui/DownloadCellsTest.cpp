/*
 * Checks the text of sizes and times in the download rows and the geometry of the two row cells,
 * with no table or window around them. The cells look their frames up by view number and layout
 * state: 0 is normal, 1 is editing, 2 is the delete confirmation. Going from 0 to 1 moves a right
 * edge in by 32 points and from 1 to 2 by another 45, so a name label 465 wide becomes 433 and
 * then 388. The later tests drive setEditing and willTransitionToState and read the frames back
 * from the views.
 */
#include "downloads/ui/DownloadSizeText.h"
#include "downloads/ui/DownloadedCell.h"
#include "downloads/ui/DownloadingCell.h"

#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

namespace {

void ensureGuiApp()
{
    // QGuiApplication keeps a reference to argc and uses argv for as long as it lives, so these
    // are static; locals would dangle once the function returned.
    static int argc = 1;
    static char name[] = "downloads_tests";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

TEST(DownloadSizeText, BytesAndTimesReadAsTheRowsShowThem)
{
    // A unit is left only above its limit: 1048576 bytes still read 1024.00KB, one byte more reads
    // 1.00MB.
    const std::pair<uint64_t, const char*> sizes[] = {
        { 0, "0.00KB" }, { 1048576, "1024.00KB" }, { 1048577, "1.00MB" },
        { 1073741824, "1024.00MB" }, { 4294967295u, "4.00GB" }, { 6000000000ull, "5.59GB" },
    };
    for (const auto& [bytes, text] : sizes)
        EXPECT_EQ(formatByteSize(bytes), QString::fromLatin1(text)) << bytes;
    // Hours are not folded into days, so 360000 seconds read 100:00:00.
    const std::pair<uint64_t, const char*> times[] = {
        { 59, "00:00:59" }, { 3661, "01:01:01" }, { 360000, "100:00:00" }, { 0, "00:00:00" },
    };
    for (const auto& [seconds, text] : times)
        EXPECT_EQ(formatElapsedTime(seconds), QString::fromLatin1(text)) << seconds;
}

TEST(DownloadCells, FramesFollowTheLayoutState)
{
    ensureGuiApp();
    DownloadedCell done;
    DownloadingCell running;
    struct Row { const DownloadListCell* cell; int view; ui::Rect frames[3]; };
    const Row rows[] = {
        { &done, 100, { { 64, 10, 465, 18 }, { 64, 10, 433, 18 }, { 64, 10, 388, 18 } } },
        { &running, 100, { { 64, 29, 458, 9 }, { 64, 29, 426, 9 }, { 64, 29, 381, 9 } } },
        { &running, 101, { { 64, 8, 365, 18 }, { 64, 8, 333, 18 }, { 64, 8, 288, 18 } } },
        { &running, 102, { { 422, 8, 100, 16 }, { 390, 8, 100, 16 }, { 345, 8, 100, 16 } } },
        { &running, 103, { { 422, 43, 100, 16 }, { 390, 43, 100, 16 }, { 345, 43, 100, 16 } } },
        { &running, 99, { {}, {}, {} } },
        { &done, 101, { {}, {}, {} } },
    };
    for (const Row& row : rows) {
        // State 7 has no column: min(state, 2) expects the state-2 frames for it.
        for (int state : { 0, 1, 2, 7 })
            EXPECT_EQ(row.cell->getViewFrame(row.view, state), row.frames[std::min(state, 2)])
                << row.view << " state " << state;
    }
    // The views start at their state-0 frames, in the table's order.
    EXPECT_EQ(done.fileSizeLabel()->frame(), ui::Rect(64, 30, 400, 16));
    EXPECT_EQ(done.fileSizeLabel()->textColor(), ui::rgba(122, 122, 122));
    const auto& views = running.contentView()->subviews();
    // Must stop the test here, since size() - 7 would wrap around on a shorter list.
    ASSERT_GE(views.size(), 7u);
    EXPECT_EQ(views[views.size() - 7].get(), running.fileTypeImage());
    EXPECT_EQ(views.back().get(), running.elapsedTimeLabel());
    EXPECT_EQ(running.progressView()->frame(), ui::Rect(64, 29, 0, 9));
}

TEST(DownloadCells, TheBarFollowsTheBackgroundThroughEditing)
{
    ensureGuiApp();
    DownloadingCell cell;
    cell.setProgress(0.5f);
    EXPECT_EQ(cell.progressView()->frame(), ui::Rect(64, 29, 229, 9));
    cell.setEditing(true, ui::Animated::Yes);
    // Half of the background's 426 editing points; the bar is resized without setProgress being
    // called again.
    EXPECT_EQ(cell.progressView()->frame(), ui::Rect(64, 29, 213, 9));
    EXPECT_EQ(cell.speedLabel()->frame(), ui::Rect(390, 8, 100, 16));
    cell.setEditing(false, ui::Animated::Yes);
    EXPECT_EQ(cell.progressView()->frame(), ui::Rect(64, 29, 229, 9));
    EXPECT_FLOAT_EQ(cell.progress(), 0.5f);
}

TEST(DownloadCells, TheEditControlFramesComeBackOnlyFromTheDeleteConfirmation)
{
    ensureGuiApp();
    DownloadedCell cell;
    cell.setEditing(true, ui::Animated::Yes);
    // Clears what setEditing may have added, so that a key found later comes from the transition
    // under test.
    cell.fileNameLabel()->layer()->removeAllAnimations();
    // A plain edit-mode switch: the mask-1 transition moves nothing.
    cell.willTransitionToState(1);
    EXPECT_TRUE(cell.fileNameLabel()->layer()->animationKeys().empty());
    cell.willTransitionToState(3);
    EXPECT_EQ(cell.fileNameLabel()->frame(), ui::Rect(64, 10, 388, 18));
    cell.fileNameLabel()->layer()->removeAllAnimations();
    cell.willTransitionToState(1);
    EXPECT_EQ(cell.fileNameLabel()->frame(), ui::Rect(64, 10, 433, 18));
    EXPECT_FALSE(cell.fileNameLabel()->layer()->animationKeys().empty());

    DownloadingCell running;
    running.setProgress(0.5f);
    running.willTransitionToState(2);
    EXPECT_EQ(running.progressView()->frame().width(), 381 * 0.5);
    running.willTransitionToState(1);
    EXPECT_EQ(running.speedLabel()->frame(), ui::Rect(390, 8, 100, 16));
    EXPECT_EQ(running.progressView()->frame().width(), 213);
}

} // namespace
