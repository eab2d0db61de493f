/*
 * Encodes small generated images to JPEG and PNG and checks the leading bytes, the size and the
 * pixels read back through QImage.
 */
#include "platform/ui/controls/ImageEncoding.h"

#include <gtest/gtest.h>

namespace {

QImage gradient()
{
    QImage image(64, 64, QImage::Format_ARGB32_Premultiplied);
    // Red and green climb from 0 to 252, while blue wraps at 256: at (63, 63) the product 3969
    // gives 129. That detail leaves the low quality setting something to drop.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            image.setPixel(x, y, qRgba(x * 4, y * 4, (x * y) & 255, 255));
    return image;
}

TEST(ImageEncoding, JpegStartsWithItsMarkerAndShrinksWithQuality)
{
    const QByteArray best = ui::imageJPEGRepresentation(gradient(), 1.0);
    const QByteArray worst = ui::imageJPEGRepresentation(gradient(), 0.0);
    ASSERT_GE(best.size(), 3);
    EXPECT_EQ(best.left(3), QByteArray("\xFF\xD8\xFF"));
    EXPECT_LT(worst.size(), best.size());
    EXPECT_EQ(QImage::fromData(best, "JPEG").size(), QSize(64, 64));
}

TEST(ImageEncoding, JpegFlattensTransparencyOntoWhite)
{
    QImage clear(8, 8, QImage::Format_ARGB32_Premultiplied);
    clear.fill(Qt::transparent);
    const QImage decoded = QImage::fromData(ui::imageJPEGRepresentation(clear, 0.9), "JPEG");
    // JPEG is lossy, so the test allows a little less than 255. A black background would land near
    // 0.
    EXPECT_GT(qRed(decoded.pixel(4, 4)), 240);
}

TEST(ImageEncoding, PngKeepsAlphaExactly)
{
    QImage image(4, 4, QImage::Format_ARGB32);
    // The format is not premultiplied, so 10, 20, 30 are stored as given; premultiplying by
    // 128/255 would round them.
    image.fill(qRgba(10, 20, 30, 128));
    const QByteArray png = ui::imagePNGRepresentation(image);
    EXPECT_EQ(png.left(8), QByteArray("\x89PNG\r\n\x1a\n"));
    EXPECT_EQ(QImage::fromData(png, "PNG").convertToFormat(QImage::Format_ARGB32).pixel(1, 1), qRgba(10, 20, 30, 128));
}

TEST(ImageEncoding, NullImagesGiveNoBytes)
{
    EXPECT_TRUE(ui::imageJPEGRepresentation(QImage(), 0.7).isEmpty());
    EXPECT_TRUE(ui::imagePNGRepresentation(QImage()).isEmpty());
}

} // namespace
