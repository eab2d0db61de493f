/*
 * Runs the picker against a real folder of image files and checks which sources it offers and what
 * a tap hands over. The fixture points the shared PhotoLibrary at a folder inside a temporary
 * directory, addPicture fills that folder, and the picker lists what is in it. Taps are sent to
 * the window through InputDriver, and the Picks delegate records the outcome.
 */
#include "platform/core/RunLoop.h"

#include "platform/core/Clock.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureDispatcher.h"
#include "platform/ui/controls/ImagePickerController.h"
#include "platform/ui/controls/PhotoLibrary.h"
#include "platform/ui/controls/PopoverController.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include "GuiApp.h"

namespace {

using namespace ui;

// Keeps each picked medium and counts the cancels, so a test can tell one pick from two.
struct Picks : ImagePickerControllerDelegate {
    std::vector<PickedMedia> picked;
    int cancels = 0;
    void imagePickerDidFinishPickingMedia(ImagePickerController&, const PickedMedia& m) override { picked.push_back(m); }
    void imagePickerDidCancel(ImagePickerController&) override { ++cancels; }
};

class ImagePickerControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        controls_test::ensureGuiApp();
        platform::Clock::useTestClock();
        GestureDispatcher::install();
        album = QString::fromStdString(dir.file("Pictures"));
        PhotoLibrary::shared().setFolder(album);
    }
    void TearDown() override
    {
        // The library is shared by the whole process, so the folder must be unset or later tests
        // would still see this test's temporary path.
        PhotoLibrary::shared().setFolder(QString());
        platform::Clock::useRealClock();
    }
    void addPicture(const QString& name, QSize size)
    {
        // The folder is made on demand, which lets a test look at the sources before there is any
        // picture.
        QDir().mkpath(album);
        QImage image(size, QImage::Format_ARGB32);
        image.fill(Qt::blue);
        ASSERT_TRUE(image.save(album + "/" + name, "PNG"));
    }

    testsupport::TempDir dir;
    QString album;
};

TEST_F(ImagePickerControllerTest, WithoutPicturesNoSourceIsAvailable)
{
    for (auto type : { ImagePickerSourceType::PhotoLibrary, ImagePickerSourceType::SavedPhotosAlbum, ImagePickerSourceType::Camera }) {
        EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(type));
        EXPECT_TRUE(ImagePickerController::availableMediaTypesForSourceType(type).isEmpty());
    }
    addPicture("a.png", QSize(4, 4));
    EXPECT_TRUE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::SavedPhotosAlbum));
    EXPECT_EQ(ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType::SavedPhotosAlbum),
              QStringList { "public.image" });
    // Pictures in the folder make the album available but have no bearing on the camera.
    EXPECT_FALSE(ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType::Camera)); // no camera here
}

TEST_F(ImagePickerControllerTest, ATapInThePopoverPicksThatPicture)
{
    addPicture("a.png", QSize(4, 4));
    addPicture("b.png", QSize(8, 6));
    // Has a picture's name but text for content, so it is listed and yet cannot be decoded.
    QFile broken(album + "/c.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    broken.close();

    auto window = makeRef<Window>(Rect(0, 0, 768, 1024));
    window->makeKeyAndVisible();
    auto anchor = makeRef<View>(Rect(100, 100, 50, 30));
    window->addSubview(anchor);
    auto picker = makeRef<ImagePickerController>();
    picker->setSourceType(ImagePickerSourceType::SavedPhotosAlbum);
    Picks picks;
    picker->setDelegate(&picks);
    auto popover = makeRef<PopoverController>(picker);
    popover->presentPopoverFromRect(anchor->bounds(), anchor.get(), PopoverArrowDirectionUp, false);
    // The unreadable file counts too: the list is built without leaving out files that fail to
    // decode.
    ASSERT_EQ(picker->picturePaths().size(), 3u);

    InputDriver driver(*window);
    TableView* table = picker->tableView();
    // The driver takes window points, so the centre of the row is converted out of the table's
    // coordinates first. Rows follow the file names: 0 is a.png, 1 is b.png and 2 is c.png.
    auto tapRow = [&](int row) { driver.tap(table->convertPointToView(table->rectForRowAtIndexPath({ 0, row }).center(), nullptr)); };
    tapRow(2); // unreadable: nothing handed over
    tapRow(1);
    // Two taps but one pick. The 8 by 6 size below proves that it came from row 1, since a.png is
    // 4 by 4.
    ASSERT_EQ(picks.picked.size(), 1u);
    EXPECT_EQ(picks.picked[0].originalImage.size(), QSize(8, 6));
    EXPECT_TRUE(picks.picked[0].editedImage.isNull());
    EXPECT_EQ(picks.picked[0].mediaType, "public.image");
    // Calls the delegate's cancel method directly, without a tap; the popover is still closed by
    // the test afterwards.
    picker->cancel();
    EXPECT_EQ(picks.cancels, 1);
    popover->dismissPopoverAnimated(false);
}

} // namespace
