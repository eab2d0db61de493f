// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "browser/root/AppChrome.h"
#include "downloads/ui/FileDownload.h"
#include "downloads/ui/PdfPages.h"

#include "browser/agents/SystemWebView.h"
#include "browser/startup/RootViewController.h"
#include "downloads/ui/DownloadViewController.h"
#include "downloads/ui/FileViewController.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/ScrollView.h"

#include "foundation/files/AppFolders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

namespace {
QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }

void overlayToFront()
{
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}
} // namespace

// Maps an extension to the number openFile switches on: 1 video, 2 audio, 3 PDF, 4 text, 5
// picture, 6 web page, 7 ipa package, and 0 for anything else. The table is in lower case and
// compared exactly.
int FileDownload::fileKindForPath(const QString& path)
{
    static const struct {
        const char* extension;
        int kind;
    } kinds[] = {
        { "mp4", 1 }, { "mov", 1 }, { "m4v", 1 }, { "avi", 1 }, { "mp3", 2 }, { "wav", 2 }, { "aac", 2 },
        { "jpg", 5 }, { "tiff", 5 }, { "png", 5 }, { "gif", 5 }, { "pdf", 3 }, { "txt", 4 },
        { "html", 6 }, { "htm", 6 }, { "ipa", 7 },
    };
    const QString extension = fileExtensionLower(path);
    for (const auto& k : kinds) {
        if (extension == QLatin1String(k.extension))
            return k.kind;
    }
    return 0;
}

// The downloads list is the root page, and the file list is created at once but shown only when
// its segment is chosen. Being its own delegate, the panel can get page callbacks before loadView
// has made the segment.
FileDownload::FileDownload(platform::RefPtr<DownloadViewController> downloads)
    : ui::NavigationController(downloads)
    , m_fileController(platform::makeRef<FileViewController>())
    , m_downloads(downloads.get())
{
    m_fileController->setFileDisplayer(this);
    setDelegate(this);
    setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
}

FileDownload::~FileDownload()
{
    m_fileController->setFileDisplayer(nullptr);
    // Another panel may have registered itself in the meantime, and its pointer must survive.
    if (m_downloads && m_downloads->fileDisplayer() == this)
        m_downloads->setFileDisplayer(nullptr);
}

void FileDownload::loadView()
{
    ui::NavigationController::loadView();
    m_segment = platform::makeRef<ui::SegmentedControl>(QStringList { text("DownloadManager"), text("FileManager") });
    m_segment->setFrame(ui::Rect(400, 5, 200, 35));
    m_segment->setTag(SegmentTag);
    // Matches the root page given to the constructor, the downloads list.
    m_segment->setSelectedSegmentIndex(0);
    m_segment->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_segment->addAction(ui::ControlEventValueChanged, [this](ui::Control&, ui::Event*) { segmentValueChanged(); });
    navigationBar()->addSubview(m_segment);
}

void FileDownload::segmentValueChanged()
{
    platform::RefPtr<ui::ViewController> page = m_segment->selectedSegmentIndex() == 0
        ? platform::RefPtr<ui::ViewController>(m_downloads) : platform::RefPtr<ui::ViewController>(m_fileController);
    // Replaces the whole stack instead of pushing, so the two lists are siblings and neither gets
    // a way back to the other.
    setViewControllers({ page }, true);
}

bool FileDownload::isListPage(const ui::ViewController& page) const
{
    return &page == m_downloads || &page == m_fileController.get();
}

// Changes between form sheet and full screen by dismissing the panel and presenting it again in
// the new style. Does nothing unless the root is showing this very panel.
void FileDownload::presentAgain(ui::ModalPresentationStyle style)
{
    ui::ViewController* root = rootViewController();
    if (!root || root->modalViewController() != this)
        return;
    // Dismissing may release the last other reference, so this one keeps the panel alive until it
    // is presented again.
    platform::RefPtr<FileDownload> keep(this);
    root->dismissModalViewControllerAnimated(false);
    setModalPresentationStyle(style);
    root->presentModalViewController(keep, false);
    overlayToFront();
}

// The segment's hidden flag doubles as the sign that a viewer was open. Switching between the two
// lists leaves it visible, so the panel is not presented again then.
void FileDownload::willShowViewController(ui::NavigationController&, ui::ViewController& shown, bool)
{
    if (!m_segment)
        return;
    if (!isListPage(shown)) {
        m_segment->setHidden(true);
    } else if (m_segment->isHidden()) {
        // Back from a viewer: a form sheet again.
        presentAgain(ui::ModalPresentationStyle::FormSheet);
    }
}

void FileDownload::didShowViewController(ui::NavigationController&, ui::ViewController& shown, bool)
{
    // Shown again only now, after the page change: willShowViewController has to find it still
    // hidden to know that a viewer is being left.
    if (m_segment && isListPage(shown))
        m_segment->setHidden(false);
}

void FileDownload::notice(const char* key)
{
    m_notice = platform::makeRef<ui::AlertView>(QString(), text(key), nullptr, text("OK"));
    m_notice->show();
}

void FileDownload::openFile(const QString& path)
{
    // Checked first, so a listed file that has since been removed gives a notice and the viewers
    // can count on a path that existed.
    if (!isExistingFile(path)) {
        notice("FileNotExisted");
        return;
    }
    switch (fileKindForPath(path)) {
    case 1:
    case 2:
        showVideoOrAudio(path);
        break;
    case 3:
        showPdf(path);
        break;
    case 4:
        showTextOrPDF(path);
        break;
    case 5:
        showPicture(path);
        break;
    case 6:
    case 7:
        break;
    default:
        // No player here.
        notice("FileUnsupported");
        break;
    }
}

namespace {
// Names the delayed call, so that playbackDidFinish can cancel exactly the one scheduled here.
const char* const kPollPlayback = "pollPlayback";
const QString kPlaybackFinished = QStringLiteral("vq-playback-finished");
} // namespace

void FileDownload::showVideoOrAudio(const QString& path)
{
    // A page of ours plays the file; its end, or a failure to play, sets the
    // title, read here as the end of playback.
    const QString element = fileKindForPath(path) == 1 ? QStringLiteral("video") : QStringLiteral("audio");
    // Encoding makes the path a valid URL, and escaping then keeps characters such as & from
    // breaking the src attribute.
    const QString source = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded()).toHtmlEscaped();
    // The three values go into a single arg call, which fills the markers in one pass. With
    // chained calls, a %20 in the encoded file name could be taken for a marker.
    const QString html = QStringLiteral("<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title></head>"
                                        "<body style=\"margin:0;background:#000\"><%1 src=\"%2\" autoplay controls "
                                        "style=\"width:100%;height:100%\" onended=\"document.title='%3'\" "
                                        "onerror=\"document.title='%3'\"></%1></body></html>")
                             .arg(element, source, kPlaybackFinished);
    QDir().mkpath(tempDirectory());
    m_playerPage = tempDirectory() + QStringLiteral("player.html");
    QFile file(m_playerPage);
    // A failure here ends with a notice before the panel changes style, so the list stays as it
    // was.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(html.toUtf8()) < 0) {
        notice("FileUnsupported");
        return;
    }
    // Closing flushes the page to disk before the web view is asked to load it.
    file.close();
    presentAgain(ui::ModalPresentationStyle::FullScreen);
    m_player = platform::makeRef<ui::ViewController>();
    m_player->setTitle(QFileInfo(path).fileName());
    m_playerView = platform::makeRef<SystemWebView>(view()->bounds());
    m_playerView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_playerView->setMediaEnabled(true);
    m_player->setView(m_playerView);
    m_playerView->loadRequest(QUrl::fromLocalFile(m_playerPage));
    // The player fills the panel without a bar; playbackDidFinish brings the bar back.
    setNavigationBarHidden(true);
    pushViewController(m_player, true);
    overlayToFront();
    // The pending call holds a reference, so the panel cannot vanish before the next check a
    // quarter of a second later.
    platform::RunLoop::main().performAfter(this, kPollPlayback, 0.25, [keep = platform::RefPtr<FileDownload>(this)] { keep->pollPlayback(); });
}

// Looks at the page's title four times a second and schedules itself again until playback ends or
// the player is no longer the top page.
void FileDownload::pollPlayback()
{
    // Left some other way (the panel closed): nothing more to watch.
    if (!m_player || topViewController() != m_player.get()) {
        m_player = nullptr;
        m_playerView = nullptr;
        return;
    }
    // The page starts with an empty title, so this text appears only once onended or onerror has
    // run.
    if (m_playerView->stringByEvaluatingJavaScriptFromString(QStringLiteral("document.title")) == kPlaybackFinished) {
        playbackDidFinish();
        return;
    }
    platform::RunLoop::main().performAfter(this, kPollPlayback, 0.25, [keep = platform::RefPtr<FileDownload>(this)] { keep->pollPlayback(); });
}

void FileDownload::playbackDidFinish()
{
    // Drops any check still waiting, so none runs after the player is gone.
    platform::RunLoop::main().cancelPerforms(this, kPollPlayback);
    setNavigationBarHidden(false);
    m_player = nullptr;
    m_playerView = nullptr;
    QFile::remove(m_playerPage);
    popViewControllerAnimated(true);
}

// The page engine does not draw PDF: Poppler draws its pages at the screen's width.
void FileDownload::showPdf(const QString& path)
{
    // Tested while the panel is still a form sheet, so an unreadable document leaves the list in
    // place.
    if (pdfpages::pageCount(path) <= 0) {
        notice("FileUnsupported");
        return;
    }
    presentAgain(ui::ModalPresentationStyle::FullScreen);
    // Read after the change to full screen, because the pages are drawn to this width.
    const ui::Rect area = view()->bounds();
    const std::vector<QImage> pages = pdfpages::render(path, int(area.width()));
    auto page = platform::makeRef<ui::ViewController>();
    page->setTitle(QFileInfo(path).fileName());
    auto scroll = platform::makeRef<ui::ScrollView>(area);
    scroll->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    scroll->setBackgroundColor(ui::rgba(90, 94, 102));
    double y = 0;
    for (const QImage& picture : pages) {
        auto sheet = platform::makeRef<ui::ImageView>(ui::Rect(0, y, picture.width(), picture.height()));
        sheet->setImage(ui::Image::imageWithQImage(picture));
        scroll->addSubview(sheet);
        y += picture.height() + 8;
    }
    // The loop adds a gap of 8 after each page, the last one too, so it is taken off: two pages
    // 1000 high start at 0 and 1008 and give 2016 - 8 = 2008. With no pages, max turns -8 into 0.
    scroll->setContentSize(ui::Size(area.width(), std::max(0.0, y - 8)));
    page->setView(scroll);
    pushViewController(page, true);
    overlayToFront();
}

void FileDownload::showPicture(const QString& path)
{
    // Decoded before the style changes, so a broken picture costs only a notice.
    auto picture = ui::Image::decodeFile(path);
    if (!picture) {
        notice("FileUnsupported");
        return;
    }
    presentAgain(ui::ModalPresentationStyle::FullScreen);
    auto page = platform::makeRef<ui::ViewController>();
    page->setTitle(QFileInfo(path).fileName());
    auto scroll = platform::makeRef<ui::ScrollView>(view()->bounds());
    scroll->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    auto imageView = platform::makeRef<ui::ImageView>(ui::Rect(ui::Point(0, 0), picture->size()));
    imageView->setImage(picture);
    scroll->addSubview(imageView);
    // The picture is laid out at its own size, not scaled, and whatever exceeds the screen is
    // reached by scrolling.
    scroll->setContentSize(picture->size());
    page->setView(scroll);
    pushViewController(page, true);
    overlayToFront();
}

void FileDownload::showTextOrPDF(const QString& path)
{
    presentAgain(ui::ModalPresentationStyle::FullScreen);
    auto page = platform::makeRef<ui::ViewController>();
    page->setTitle(QFileInfo(path).fileName());
    auto web = platform::makeRef<SystemWebView>(view()->bounds());
    web->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // A downloaded file is read, not run; it is shown at the screen's width.
    web->setScriptsEnabled(false);
    web->setFitsWidth(true);
    page->setView(web);
    // Comes after the script and width settings, so they are in force before the file is loaded.
    web->loadRequest(QUrl::fromLocalFile(path));
    pushViewController(page, true);
    overlayToFront();
}
