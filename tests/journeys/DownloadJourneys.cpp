#include "tests/journeys/Journey.h"

#include <QFile>

#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Label.h"

namespace {

using journey::Journey;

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

} // namespace
