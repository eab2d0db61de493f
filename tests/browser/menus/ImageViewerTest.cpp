/*
 * Shows images in the full-screen viewer and checks its layout, zoom limits, save button and
 * closing. The fixture builds the viewer on the root view with a recorder as delegate; show()
 * passes a plain red image, waits for the viewer to open and forces layout so that frames can be
 * read. State that must not leak from one image to the next, such as zoom, offset and address, is
 * checked by replacing an image and by closing.
 */
#include "tests/browser/menus/MenuTestSupport.h"

#include "browser/menus/VqImageViewer.h"

namespace {

class SaveRecorder : public ImageViewerDelegate {
public:
    void imageViewerSaveImage() override { ++saves; }
    int saves = 0;
};

platform::RefPtr<ui::Image> imageOf(int width, int height, QColor color)
{
    QImage image(width, height, QImage::Format_ARGB32_Premultiplied);
    image.fill(color);
    return ui::Image::imageWithQImage(image);
}

class ImageViewer : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        viewer = std::make_unique<VqImageViewer>(root.get(), &recorder);
    }
    void TearDown() override
    {
        // The viewer was built on root and given the recorder's address, so it goes before the
        // base fixture is torn down.
        viewer.reset();
        MenuTest::TearDown();
    }
    void show(int width, int height, const QString& url)
    {
        viewer->showImage(imageOf(width, height, Qt::red), url);
        driver->wait(0.5);
        // Layout is run by hand, window first and then the scroll view, because the image view's
        // place and the content size are read straight afterwards.
        window->layoutIfNeeded();
        viewer->scrollView()->layoutIfNeeded();
    }
    SaveRecorder recorder;
    std::unique_ptr<VqImageViewer> viewer;
};

} // namespace

TEST_F(ImageViewer, ClosedUntilAnImageIsShown)
{
    EXPECT_TRUE(viewer->backgroundView()->isHidden());
    EXPECT_EQ(viewer->backgroundView()->superview(), root.get());
    EXPECT_EQ(viewer->gradientView()->alpha(), 0);
    // Centred across the 768 point width, (768 - 50) / 2 = 359, with its lower edge at 1004, 20
    // points above the bottom.
    EXPECT_EQ(viewer->saveButton()->frame(), ui::Rect(359, 972, 50, 32));
    EXPECT_EQ(viewer->saveButton()->titleForState(ui::ControlStateNormal), QString::fromUtf16(u"保存"));
    EXPECT_EQ(viewer->scrollView()->minimumZoomScale(), 0.1);
    EXPECT_EQ(viewer->scrollView()->maximumZoomScale(), 10);
}

TEST_F(ImageViewer, ALargeImageStartsTopLeftASmallOneIsCentred)
{
    show(2000, 1500, QStringLiteral("http://i.test/large.png"));
    EXPECT_FALSE(viewer->backgroundView()->isHidden());
    EXPECT_DOUBLE_EQ(viewer->gradientView()->alpha(), 0.8);
    EXPECT_FALSE(viewer->progress()->isAnimating());
    ASSERT_TRUE(viewer->imageView());
    EXPECT_EQ(viewer->imageView()->frame().topLeft(), ui::Point(0, 0));
    EXPECT_EQ(viewer->scrollView()->contentSize(), ui::Size(2000, 1500));
    EXPECT_EQ(viewer->urlLabel()->text(), QStringLiteral("http://i.test/large.png"));
    EXPECT_DOUBLE_EQ(viewer->urlLabel()->center().y(), 1024 - 80);
    EXPECT_DOUBLE_EQ(viewer->urlLabel()->center().x(), 384);
    // Values outside the limits are pulled to the nearest one: 0.01 becomes 0.1 and 50 becomes 10,
    // while 3 stays.
    for (double scale : { 0.01, 0.1, 3.0, 10.0, 50.0 }) {
        viewer->scrollView()->setZoomScale(scale);
        EXPECT_DOUBLE_EQ(viewer->scrollView()->zoomScale(), std::clamp(scale, 0.1, 10.0));
    }
    // Back to 1 so that the next image's frame can be checked unscaled.
    viewer->scrollView()->setZoomScale(1);

    // A second image replaces the first, centred when small.
    show(100, 50, QStringLiteral("http://i.test/small.png"));
    ASSERT_TRUE(viewer->imageView());
    EXPECT_EQ(viewer->imageView()->image()->size(), ui::Size(100, 50));
    // A single subview shows that the earlier image view was removed, not just covered.
    EXPECT_EQ(viewer->scrollView()->subviews().size(), size_t(1));
    // Centred on the 768 by 1024 screen: (768 - 100) / 2 = 334 and (1024 - 50) / 2 = 487.
    EXPECT_EQ(viewer->imageView()->frame(), ui::Rect(334, 487, 100, 50));
    EXPECT_EQ(viewer->urlLabel()->text(), QStringLiteral("http://i.test/small.png"));
}

// The tap also resets the zoom while the image view is still there to take it:
// without one the scroll view keeps the old scale for the next image.
TEST_F(ImageViewer, SaveKeepsItOpenATapClosesAndResets)
{
    show(2000, 1500, QStringLiteral("http://i.test/large.png"));
    tapOn(*viewer->saveButton());
    EXPECT_EQ(recorder.saves, 1);
    EXPECT_FALSE(viewer->backgroundView()->isHidden());
    EXPECT_TRUE(viewer->imageView());

    // Zoom and offset are moved off their starting values, otherwise the reset checks below would
    // pass without any reset.
    viewer->scrollView()->setZoomScale(2);
    viewer->scrollView()->setContentOffset(ui::Point(300, 200));
    // A point over the image and well clear of the save button, whose top is at 972.
    driver->tap(ui::Point(384, 400));
    driver->wait(0.5);
    EXPECT_TRUE(viewer->backgroundView()->isHidden());
    EXPECT_FALSE(viewer->imageView());
    EXPECT_FALSE(viewer->image());
    EXPECT_EQ(viewer->urlLabel()->text(), QString());
    EXPECT_EQ(viewer->gradientView()->alpha(), 0);
    EXPECT_EQ(viewer->scrollView()->zoomScale(), 1);
    EXPECT_EQ(viewer->scrollView()->contentSize(), ui::Size(0, 0));
    EXPECT_EQ(viewer->scrollView()->contentOffset(), ui::Point(0, 0));
}

TEST_F(ImageViewer, ALongAddressWrapsAboutItsCentre)
{
    // 13 characters plus 30 times 8 make 253, too long for one line of the label.
    QString url = QStringLiteral("http://i.test");
    for (int i = 0; i < 30; ++i)
        url += QStringLiteral("/segment");
    show(100, 100, url);
    EXPECT_GT(viewer->urlLabel()->bounds().height(), 30);
    // The centre is the same as for a short address, so the extra lines grow the label equally
    // upwards and downwards.
    EXPECT_DOUBLE_EQ(viewer->urlLabel()->center().y(), 1024 - 80);
}
