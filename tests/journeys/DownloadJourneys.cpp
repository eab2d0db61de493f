#include "tests/journeys/Journey.h"

#include <QFile>

#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tests/journeys/FixtureColours.h"

namespace {

using journey::Journey;
using journey::Picture;

QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }

// The peer's download body: byte i of the file is (7i + 13(i >> 8) + 29(i >> 16)) & 0xff.
bool isPeerBody(const QByteArray& bytes, int size)
{
    if (bytes.size() != size)
        return false;
    for (int i = 0; i < size; ++i) {
        if (uchar(bytes[i]) != ((7 * i + 13 * (i >> 8) + 29 * (i >> 16)) & 0xff))
            return false;
    }
    return true;
}

class Downloads : public Journey {
protected:
    // A shown text that contains the part; its box.
    std::optional<QRect> waitForTextWith(const QString& part)
    {
        std::optional<QRect> box;
        waitFor([&] {
            ui::View* found = findView([&](ui::View& v) {
                auto* label = dynamic_cast<ui::Label*>(&v);
                return label && label->text().contains(part);
            });
            box = found ? std::optional<QRect>(windowRect(*found)) : std::nullopt;
            return box.has_value();
        });
        return box;
    }
    std::string texts() { return visibleTexts().join(QLatin1Char('|')).toStdString(); }
    // The menu's Downloads row opens the download list.
    void openTheList()
    {
        tap(ui::Point(742, 78));
        std::optional<QRect> downloads = waitForText(text("FileDownload"));
        ASSERT_TRUE(downloads) << texts();
        tap(*downloads);
    }
    // A link of downloads.html, tapped; the question that follows answered Yes.
    void downloadByLink(QRgb linkColour, const QString& name)
    {
        openAddress(url(QStringLiteral("/journeys/downloads.html")));
        const std::optional<QRect> link = waitForColour(linkColour, 10000);
        ASSERT_TRUE(link);
        tap(*link);
        ASSERT_TRUE(waitForTextWith(name)) << texts();
        const std::optional<QRect> yes = waitForText(text("Yes"));
        ASSERT_TRUE(yes) << texts();
        tap(*yes);
        EXPECT_TRUE(waitForText(text("DownloadAlreadyInList"))) << texts();
        pass(1.0);
    }
    // How far the window's pixels in `box` lie from the theme image drawn
    // there over the white row: the mean distance per channel.
    double distanceFrom(const QRect& box, const char* image)
    {
        const platform::RefPtr<ui::Image> expected = ui::Image::imageNamed(QLatin1String(image));
        if (!expected)
            return 255;
        const QImage drawn = expected->qimage().convertToFormat(QImage::Format_ARGB32).scaled(box.size());
        const Picture shown = picture();
        double sum = 0;
        for (int y = 0; y < box.height(); ++y) {
            for (int x = 0; x < box.width(); ++x) {
                const QRgb e = drawn.pixel(x, y), s = shown.at(box.x() + x, box.y() + y);
                const int a = qAlpha(e);
                auto over = [a](int c) { return (c * a + 255 * (255 - a)) / 255; };
                sum += std::abs(over(qRed(e)) - qRed(s)) + std::abs(over(qGreen(e)) - qGreen(s)) + std::abs(over(qBlue(e)) - qBlue(s));
            }
        }
        return sum / (3.0 * box.width() * box.height());
    }
    // The icon shows this state's picture rather than the other's.
    bool iconIs(const QRect& icon, const char* shown, const char* other) { return distanceFrom(icon, shown) < distanceFrom(icon, other) / 2; }
    // The middle colour of a stretchable bar picture (caps 5 and 4).
    static QRgb barColour(const char* image)
    {
        const platform::RefPtr<ui::Image> bar = ui::Image::imageNamed(QLatin1String(image));
        return bar ? bar->qimage().pixel(5, 4) : 0;
    }
    std::vector<testsupport::PeerRequest> requestsFor(const QString& path, size_t from = 0)
    {
        std::vector<testsupport::PeerRequest> found;
        const std::vector<testsupport::PeerRequest> all = requests();
        for (size_t i = from; i < all.size(); ++i) {
            if (all[i].path.startsWith(path))
                found.push_back(all[i]);
        }
        return found;
    }
};

// An address typed into the address bar that serves a file: the question
// names it, Yes starts it, the download list (menu → Downloads) shows its
// row running and then finished, and the whole file lies in the data root.
TEST_F(Downloads, ATypedFileAddressAsksThenRunsToTheFinishedFile)
{
    constexpr int kSize = 300000;
    const QString path = QStringLiteral("/dl/file/movie.bin?size=%1&throttle=100000&disposition=attachment%3B%20filename%3Dmovie.bin").arg(kSize);
    openAddress(url(path));
    ASSERT_TRUE(waitForRequest(QStringLiteral("/dl/file/movie.bin")));
    ASSERT_TRUE(waitForTextWith(QStringLiteral("movie.bin"))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    std::optional<QRect> yes = waitForText(text("Yes"));
    ASSERT_TRUE(yes) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(*yes);
    EXPECT_TRUE(waitForText(text("DownloadAlreadyInList"))) << visibleTexts().join(QLatin1Char('|')).toStdString();

    // The menu's Downloads row opens the list with the running row.
    pass(1.0);
    tap(ui::Point(742, 78));
    std::optional<QRect> downloads = waitForText(text("FileDownload"));
    ASSERT_TRUE(downloads) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(*downloads);
    EXPECT_TRUE(waitForTextWith(QStringLiteral("/292.97KB"))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    const std::optional<QRect> name = waitForText(QStringLiteral("movie.bin"));
    ASSERT_TRUE(name);
    // The row's state icon stands left of the name.
    const QRect icon(name->left() - 50, name->top() + 10, 32, 32);
    EXPECT_TRUE(waitFor([&] { return picture().distinctColours(icon) >= 8; })) << "the row's icon";

    // Finished: the row gives its whole size, the file is the peer's body.
    EXPECT_TRUE(waitFor([&] {
        const QString file = findData(QStringLiteral("movie.bin"));
        QFile f(file);
        return !file.isEmpty() && f.open(QIODevice::ReadOnly) && isPeerBody(f.readAll(), kSize);
    }));
    EXPECT_TRUE(waitForText(QStringLiteral("292.97KB"))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    int fetched = 0;
    for (const testsupport::PeerRequest& r : requests())
        fetched += r.path.startsWith(QStringLiteral("/dl/file/movie.bin"));
    // The page's request, then the download's own.
    EXPECT_GE(fetched, 2);
}

// A running download paused and resumed from its row: the peer holds the
// reply at byte 700,000 until the client leaves. Pausing ends the connection,
// keeps the bytes on disk and shows the paused icon and bar; resuming asks
// for the rest from there, and the file finishes whole.
TEST_F(Downloads, APausedDownloadResumesFromTheBytesOnDisk)
{
    constexpr int kSize = 2000000, kHeld = 700000;
    const QString path = QStringLiteral("/dl/file/big.bin");
    ASSERT_NO_FATAL_FAILURE(downloadByLink(journey::colours::kOrange, QStringLiteral("big.bin")));
    ASSERT_NO_FATAL_FAILURE(openTheList());

    // Running, held: the row gives the bytes so far, the running icon and bar.
    ASSERT_TRUE(waitForTextWith(QStringLiteral("683.59KB/1.91MB"))) << texts();
    const std::optional<QRect> name = waitForText(QStringLiteral("big.bin"));
    ASSERT_TRUE(name);
    // The row's icon stands left of the name, its bar below it (cell layout).
    const QRect icon(name->left() - 50, name->top() + 10, 32, 32);
    const QRect filledBar(name->left() + 4, name->top() + 23, 100, 5);
    EXPECT_TRUE(waitFor([&] { return iconIs(icon, "download_downloading.png", "download_paused.png"); })) << "the running icon";
    EXPECT_GT(picture().fractionNear(filledBar, barColour("progress/progress_ing.png"), 16), 0.9) << "the running bar";

    // Pause: the peer sees the client leave after the bytes before the hold.
    tap(*name);
    std::optional<testsupport::PeerRequest> left;
    ASSERT_TRUE(waitFor([&] {
        for (const testsupport::PeerRequest& r : requestsFor(path))
            left = r.method == QLatin1String("LEFT") ? std::optional(r) : left;
        return left.has_value();
    })) << "the connection did not end";
    EXPECT_TRUE(waitFor([&] { return iconIs(icon, "download_paused.png", "download_downloading.png"); })) << "the paused icon";
    EXPECT_TRUE(waitFor([&] { return picture().fractionNear(filledBar, barColour("progress/progress_pause.png"), 16) > 0.9; }))
        << "the paused bar";
    EXPECT_TRUE(textBox(QStringLiteral("683.59KB/1.91MB"))) << texts();
    // Paused stays paused: no request on the test clock's retry timers.
    const size_t atPause = requests().size();
    pass(5.0);
    EXPECT_TRUE(requestsFor(path, atPause).empty());
    // The bytes before the hold are on disk, as the peer sent them.
    const QString file = findData(QStringLiteral("big.bin"));
    ASSERT_FALSE(file.isEmpty());
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_TRUE(isPeerBody(f.read(kHeld), kHeld)) << "the bytes kept at the pause";
    }

    // Resume: one range from the held byte on, then the whole file.
    tap(*name);
    std::optional<testsupport::PeerRequest> resumed;
    ASSERT_TRUE(waitFor([&] {
        const std::vector<testsupport::PeerRequest> after = requestsFor(path, atPause);
        resumed = after.empty() ? std::nullopt : std::optional(after.front());
        return resumed.has_value();
    }));
    EXPECT_TRUE(resumed->header("Range").startsWith(QStringLiteral("bytes=%1-").arg(kHeld)))
        << "from the bytes on disk: " << resumed->header("Range").toStdString();
    EXPECT_TRUE(waitFor([&] {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) && isPeerBody(f.readAll(), kSize);
    }));
    // Finished: the row gives the whole size alone.
    EXPECT_TRUE(waitForText(QStringLiteral("1.91MB"))) << texts();
    EXPECT_TRUE(waitForText(text("Downloaded").arg(1))) << texts();
}

// A PDF downloaded from a link and opened from its finished row: the viewer
// shows the first page, the peer's teal rectangle in the middle of a white
// page of its 4 : 3 shape.
TEST_F(Downloads, APdfOpensFromTheListOnItsFirstPage)
{
    constexpr QRgb kTeal = qRgb(0, 0xa0, 0xa0);
    ASSERT_NO_FATAL_FAILURE(downloadByLink(journey::colours::kBlue, QStringLiteral("square.pdf")));
    ASSERT_TRUE(waitFor([&] { return !findData(QStringLiteral("square.pdf")).isEmpty(); }));
    ASSERT_NO_FATAL_FAILURE(openTheList());
    ASSERT_TRUE(waitForText(text("Downloaded").arg(1))) << texts();
    // The bubble that says it finished names the file too; the row stays.
    ASSERT_TRUE(waitFor([&] { return !textBox(text("DownloadFinish")); })) << texts();
    const std::optional<QRect> row = waitForText(QStringLiteral("square.pdf"));
    ASSERT_TRUE(row) << texts();
    tap(*row);
    const std::optional<QRect> square = waitForColour(kTeal, 20000, QRect(0, 0, 768, 1024));
    ASSERT_TRUE(square) << texts();
    // Half the page each way; the page around it white.
    EXPECT_NEAR(double(square->width()) / square->height(), 4.0 / 3.0, 0.05) << square->width() << "x" << square->height();
    const Picture shown = picture();
    EXPECT_GT(shown.fractionNear(*square, kTeal, 8), 0.98);
    const int marginX = square->width() / 4, marginY = square->height() / 4;
    const QRect page = square->adjusted(-marginX, -marginY, marginX, marginY);
    EXPECT_GT(shown.fractionNear(QRect(page.left(), page.top(), page.width(), marginY - 2), qRgb(255, 255, 255), 8), 0.98);
    EXPECT_GT(shown.fractionNear(QRect(page.left(), page.top(), marginX - 2, page.height()), qRgb(255, 255, 255), 8), 0.98);
}

// A first start whose command line names a file: the question comes over
// the guide and takes the taps; the guide waits behind it and leads out after.
class FirstStartWithAFile : public Downloads {
protected:
    bool startsItself() const override { return false; }
    bool presetsTheGuideSeen() const override { return false; }
};

TEST_F(FirstStartWithAFile, TheQuestionOverTheGuideIsAnswered)
{
    constexpr int kSize = 5000;
    start(url(QStringLiteral("/dl/file/first.bin?size=%1&disposition=attachment%3B%20filename%3Dfirst.bin").arg(kSize)));
    const QString guide = text("GuideSwitchPages");
    ASSERT_TRUE(waitForText(guide)) << texts();
    ASSERT_TRUE(waitForTextWith(QStringLiteral("first.bin"))) << texts();
    const std::optional<QRect> yes = waitForText(text("Yes"));
    ASSERT_TRUE(yes) << texts();
    tap(*yes);
    // A file this small can finish before the started bubble is seen: the
    // finished bubble then stands in its place.
    EXPECT_TRUE(waitFor([&] { return textBox(text("DownloadAlreadyInList")) || textBox(text("DownloadFinish")); })) << texts();
    EXPECT_TRUE(waitFor([&] {
        const QString file = findData(QStringLiteral("first.bin"));
        QFile f(file);
        return !file.isEmpty() && f.open(QIODevice::ReadOnly) && isPeerBody(f.readAll(), kSize);
    }));
    EXPECT_FALSE(textBox(text("Yes"))) << "the question went";
    // The guide is still there, and a swipe still turns its page.
    ASSERT_TRUE(waitForText(guide)) << texts();
    drag(ui::Point(700, 500), ui::Point(100, 500), 0.3);
    EXPECT_TRUE(waitForText(text("GuideOpenClosePages"))) << texts();
}

} // namespace
