/*
 * Saves small images into temporary folders and checks the file names, the listing and the
 * refusals, which return an empty path and fill in the error text.
 */
#include "platform/ui/controls/PhotoLibrary.h"

#include "tests/support/TempDir.h"

#include <QFileInfo>
#include <gtest/gtest.h>

namespace {

QImage smallImage()
{
    QImage image(3, 3, QImage::Format_ARGB32);
    image.fill(Qt::red);
    return image;
}

TEST(PhotoLibrary, WithoutAFolderTheAlbumIsNotAvailable)
{
    // A separate instance, not the shared one, so no other test can have given it a folder.
    ui::PhotoLibrary library;
    EXPECT_FALSE(library.hasPictures());
    QString error;
    EXPECT_TRUE(library.saveImage(smallImage(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    library.setFolder("/nonexistent/brisenda/pictures");
    EXPECT_FALSE(library.hasPictures());
}

TEST(PhotoLibrary, SavedImagesGetTheNextFreeNumberAndAreListed)
{
    testsupport::TempDir dir;
    ui::PhotoLibrary library;
    library.setFolder(QString::fromStdString(dir.file("Album")));
    const QString first = library.saveImage(smallImage());
    // The same image again must not overwrite the first file: number 0001 is taken, so it gets
    // 0002.
    const QString second = library.saveImage(smallImage());
    EXPECT_EQ(QFileInfo(first).fileName(), "IMG_0001.PNG");
    EXPECT_EQ(QFileInfo(second).fileName(), "IMG_0002.PNG");
    EXPECT_TRUE(library.hasPictures());
    EXPECT_EQ(library.picturePaths(), (QStringList{first, second}));
    EXPECT_EQ(QImage(first).size(), QSize(3, 3));
}

TEST(PhotoLibrary, ANullImageIsRefused)
{
    testsupport::TempDir dir;
    ui::PhotoLibrary library;
    // The folder is the temporary directory itself, so the refusal comes from the image. The last
    // check shows that no file was left behind.
    library.setFolder(QString::fromStdString(dir.path()));
    QString error;
    EXPECT_TRUE(library.saveImage(QImage(), &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(library.hasPictures());
}

} // namespace
