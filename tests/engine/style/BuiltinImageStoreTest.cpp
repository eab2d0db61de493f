/*
 * Checks the shared store of built-in pictures and the JPEG writer. Pictures are told apart by
 * width: what goes in gets a known width, and the width read back from a slot shows which picture
 * it holds. The store is a single instance for the process, so what one test leaves in it is still
 * there for the next, and a test that needs known contents has to set them first. Files are
 * written to a temporary folder owned by the test.
 */
#include "engine/style/BuiltinImageStore.h"
#include "engine/style/ImageWriting.h"
#include "tests/support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {

QImage solid(int width, int height, QColor colour)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

TEST(BuiltinImageStore, EachSlotLoadsItsOwnFileAndAMissingFileLeavesItEmpty)
{
    struct Row {
        int slot;
        const char* file; // null: the shell supplies it
    };
    // Rows stand in slot order, because a row's position also gives the width expected of its
    // picture: row 0 is 1 pixel wide, row 9 (the magnifier) is 10.
    const Row rows[] = {
        { BuiltinImageStore::ImagePlaceholder, "pic_none.png" },
        { BuiltinImageStore::ImageFailed, "pic_fail.png" },
        { BuiltinImageStore::ImageLoading, "pic_loading.png" },
        { BuiltinImageStore::RadioButton, "radio_normal.png" },
        { BuiltinImageStore::RadioButtonSelected, "radio_selected.png" },
        { BuiltinImageStore::CheckBox, "check_normal.png" },
        { BuiltinImageStore::CheckBoxSelected, "check_selected.png" },
        { BuiltinImageStore::SelectionHandleStart, "freecopy_border_left.png" },
        { BuiltinImageStore::SelectionHandleEnd, "freecopy_border_right.png" },
        { BuiltinImageStore::Magnifier, "magnifier.png" },
        { BuiltinImageStore::MagnifierCompanion, nullptr },
        { BuiltinImageStore::Locator, "locator.png" },
        { 12, nullptr }, { 13, nullptr }, { 14, nullptr }, { 15, nullptr },
        { 16, "mynavi_item_default.png" },
        { 17, "mynavi_item_bg.png" },
        { 18, "mynavi_item_selection.png" },
        { 19, "mynavi_title_bg.png" },
        { 20, "mynave_item_icon_default.png" },
        { 21, "fixed_quick_access.png" },
        { 22, nullptr }, { 23, nullptr }, { 24, nullptr }, { 25, nullptr }, { 26, nullptr }, { 27, nullptr },
        { 28, nullptr },
    };
    // A slot added to the store without a row here stops the test at once.
    ASSERT_EQ(std::size(rows), size_t(BuiltinImageStore::SlotCount));

    // Every file but the locator, each a different width, so a slot shows
    // which file it took.
    testsupport::TempDir folder;
    const QString root = QString::fromStdString(folder.path());
    int width = 1;
    for (const Row& row : rows) {
        if (row.file && QString(row.file) != "locator.png")
            ASSERT_TRUE(solid(width, 3, Qt::red).save(root + row.file));
        // Counted for rows without a file too, so the checking loop, which counts the same way,
        // reaches the same width at the same row.
        ++width;
    }
    // This file exists but cannot be decoded as an image, and its slot must then stay empty like a
    // slot that has no file.
    QFile broken(root + "locator.png");
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly));
    broken.write("not a picture");
    // Closing writes out the buffered text before the store reads the folder.
    broken.close();

    BuiltinImageStore& store = BuiltinImageStore::instance();
    // The folder path ends in a separator, which is why file names are simply appended to it
    // above; the store is given the path without that last character.
    store.fill(root.chopped(1));
    width = 1;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.slot);
        EXPECT_STREQ(BuiltinImageStore::builtinFile(row.slot), row.file);
        const QImage image = store.image(row.slot);
        if (!row.file || QString(row.file) == "locator.png")
            EXPECT_TRUE(image.isNull());
        else
            EXPECT_EQ(image.width(), width);
        ++width;
    }
    // The first index outside either end gives a null image.
    EXPECT_TRUE(store.image(-1).isNull());
    EXPECT_TRUE(store.image(BuiltinImageStore::SlotCount).isNull());
}

TEST(BuiltinImageStore, ShellCommandsReplaceTheirGroupsOfSlots)
{
    BuiltinImageStore& store = BuiltinImageStore::instance();
    // With every slot at width 1, a different width further down can only come from the call being
    // checked, not from an earlier fill.
    for (int slot = 0; slot < BuiltinImageStore::SlotCount; ++slot)
        store.setImage(slot, solid(1, 1, Qt::black));

    store.setFormControlImages({ solid(4, 1, Qt::red), solid(5, 1, Qt::red), solid(6, 1, Qt::red), solid(7, 1, Qt::red) });
    // Widths 4 to 7 go to slots 3 to 6, hence slot + 1. The neighbours 2 and 7 must keep their
    // width of 1.
    for (int slot = 3; slot <= 6; ++slot)
        EXPECT_EQ(store.image(slot).width(), slot + 1) << slot;
    EXPECT_EQ(store.image(2).width(), 1);
    EXPECT_EQ(store.image(7).width(), 1);

    store.setSelectionHandleImages(solid(8, 1, Qt::red), solid(9, 1, Qt::red));
    store.setMagnifierImages(solid(10, 1, Qt::red), solid(11, 1, Qt::red));
    store.setLocatorImage(solid(12, 1, Qt::red));
    EXPECT_EQ(store.image(BuiltinImageStore::SelectionHandleStart).width(), 8);
    EXPECT_EQ(store.image(BuiltinImageStore::SelectionHandleEnd).width(), 9);
    EXPECT_EQ(store.image(BuiltinImageStore::Magnifier).width(), 10);
    EXPECT_EQ(store.image(BuiltinImageStore::MagnifierCompanion).width(), 11);
    EXPECT_EQ(store.image(BuiltinImageStore::Locator).width(), 12);

    // The seventeen content images go to slots 1, 2, 3, 13-17, 21-29 (1-based).
    std::vector<QImage> content;
    for (int i = 0; i < BuiltinImageStore::contentImageCount; ++i)
        content.push_back(solid(100 + i, 1, Qt::red));
    // A list that is one image short is refused before anything is stored; otherwise slot 0 would
    // now be 100 wide.
    EXPECT_FALSE(store.setContentImages(std::vector<QImage>(content.begin(), content.end() - 1)));
    EXPECT_EQ(store.image(0).width(), 1);
    ASSERT_TRUE(store.setContentImages(content));
    // Image i is 100 + i wide and belongs in slot expected[i]. Image 3, for example, is 103 wide
    // and lands in slot 12, since the list skips slots 3 to 11 and 17 to 19.
    const int expected[] = { 0, 1, 2, 12, 13, 14, 15, 16, 20, 21, 22, 23, 24, 25, 26, 27, 28 };
    for (int i = 0; i < BuiltinImageStore::contentImageCount; ++i)
        EXPECT_EQ(store.image(expected[i]).width(), 100 + i) << expected[i];
    for (int untouched : { 17, 18, 19 })
        EXPECT_EQ(store.image(untouched).width(), 1) << untouched;
}

TEST(BuiltinImageStore, WrittenJpegReadsBackAtItsSizeAndAnUnwritablePathFails)
{
    testsupport::TempDir folder;
    const QString root = QString::fromStdString(folder.path());
    const QString path = root + "shot.jpg";
    ASSERT_TRUE(writeImageAsJPEG(path, solid(33, 17, QColor(10, 200, 30))));
    // JPEG is lossy, so the size is compared and the colour is not.
    const QImage back(path, "JPEG");
    EXPECT_EQ(back.size(), QSize(33, 17));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A JPEG stream opens with the bytes FF D8, which shows that the format was not merely taken
    // from the file name.
    EXPECT_EQ(file.read(2), QByteArray("\xFF\xD8", 2));

    // A missing folder makes the writer fail and is not created on the way. A null image fails as
    // well, even though its path can be written.
    EXPECT_FALSE(writeImageAsJPEG(root + "missing/folder/shot.jpg", solid(3, 3, Qt::red)));
    EXPECT_FALSE(writeImageAsJPEG(path, QImage()));
    EXPECT_FALSE(QDir(root + "missing").exists());
}

} // namespace
