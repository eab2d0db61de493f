/*
 * Carries out a window's page features on its engine page: finding text, placing ad markup,
 * stepping through images, copying selections and addresses, recording link clicks and editing the
 * navigation page. Much of the work is done by scripts evaluated in the page's frames, and results
 * go to the shell as posted commands whose payload changes hands on success. The match count and
 * the image cursor are kept as properties of the page object, so later calls can pick them up
 * there. The commands do nothing while the window has no page. The registered navigation model and
 * reader mode are also held here, as pointers that are not owned.
 */
#include "foundation/base/AbsentPart.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"

#include "engine/page/ScriptLiteral.h"
#include "engine/page/WebPageVq.h"
#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"
#include "port/glue/Pasteboard.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/pagefeatures/INavigationPageModel.h"
#include "port/pagefeatures/IReaderMode.h"
#include "engine/page/VisitedLinks.h"
#include "port/window/WindowCommands.h"

#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QWebSettings>

namespace {

// Names of dynamic properties on the QWebPage. Values stored this way go away with the page, so a
// new page starts without a count or a cursor.
const char kFindMatches[] = "vqFindMatches";
const char kImageCursor[] = "vqImageCursor";

// Falls back to the main frame when no frame is current, so callers use the result without a null
// check.
QWebFrame* focusedFrame(QWebPage& page)
{
    return page.currentFrame() ? page.currentFrame() : page.mainFrame();
}

// The cell belongs to the receiver once postCommand accepts it and must not be touched after that.
// A refused post leaves it here, and it has to be deleted or it leaks.
void postText(CWebView& window, int id, const QString& text)
{
    auto* cell = new StringCell { text };
    if (!window.postCommand(id, cell))
        delete cell;
}

// Every frame of the page in document order (a frame before its children).
void collectFrames(QWebFrame* frame, QList<QWebFrame*>& out)
{
    out << frame;
    for (QWebFrame* child : frame->childFrames())
        collectFrames(child, out);
}

// Occurrences of the text in every frame's rendered text.
int countMatches(QWebPage& page, const QString& text, bool caseSensitive)
{
    // QString::count finds an empty string at every position, so without this check an empty
    // search would report matches.
    if (text.isEmpty())
        return 0;
    QList<QWebFrame*> frames;
    collectFrames(page.mainFrame(), frames);
    int count = 0;
    for (QWebFrame* frame : frames) {
        // The text is taken frame by frame, so a match cannot run from one frame into another. A
        // document without a body counts as empty text.
        const QString body = frame->evaluateJavaScript(QStringLiteral("document.body ? document.body.innerText : ''")).toString();
        // Overlapping occurrences count too: "aa" in "aaaa" gives 3.
        count += body.count(text, caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive);
    }
    return count;
}

// Ad markup is parsed in a document without a window, stripped of what can
// run, and only then moved into the page.
const char kSanitiseAd[] = R"JS((function (html) {
  var doc = document.implementation.createHTMLDocument('');
  doc.body.innerHTML = html;
  var drop = doc.body.querySelectorAll('script, iframe, frame, frameset, object, embed, applet');
  for (var i = 0; i < drop.length; ++i) drop[i].parentNode && drop[i].parentNode.removeChild(drop[i]);
  var all = doc.body.getElementsByTagName('*');
  for (var j = 0; j < all.length; ++j) {
    var e = all[j];
    for (var k = e.attributes.length - 1; k >= 0; --k) {
      var name = e.attributes[k].name.toLowerCase();
      var value = e.attributes[k].value.replace(/[\s\u0000-\u001f]/g, '').toLowerCase();
      if (name.indexOf('on') === 0 || value.indexOf('javascript:') === 0 || value.indexOf('vbscript:') === 0)
        e.removeAttribute(e.attributes[k].name);
    }
  }
  var ad = document.getElementById('vq_ad');
  if (!ad) {
    ad = document.createElement('div');
    ad.id = 'vq_ad';
    document.body.appendChild(ad);
    if (ad.parentNode !== document.body) return;
  }
  while (ad.firstChild) ad.removeChild(ad.firstChild);
  while (doc.body.firstChild) ad.appendChild(document.adoptNode(doc.body.firstChild));
})(%1))JS";

// Looks only at text nodes directly under the focused link. For a link holding a bold "x" followed
// by plain "tail" the answer is "tail"; a link with nothing but an image gives an empty string, as
// does a focus that is not on a link.
QString firstTextChildOfLink(QWebFrame* frame)
{
    return frame->evaluateJavaScript(QStringLiteral(
        "(function () { var e = document.activeElement; if (!e || !(e.tagName === 'A' || e.tagName === 'AREA') || !e.hasAttribute('href')) return '';"
        " for (var n = e.firstChild; n; n = n.nextSibling) if (n.nodeType === 3) return n.nodeValue; return ''; })()")).toString();
}

// Decides whether image stepping stops at this image. withImage tells the caller if there are
// pixels to draw; it is not written when the script gives no usable answer, so the caller must set
// it to false first.
bool isImageShown(QWebElement& image, bool autoLoad, bool& withImage)
{
    const QVariant state = image.evaluateJavaScript(QStringLiteral("[this.complete ? 1 : 0, this.naturalWidth, this.naturalHeight]"));
    const QVariantList v = state.toList();
    if (v.size() != 3)
        return false;
    const bool complete = v[0].toInt() != 0;
    const int w = v[1].toInt(), h = v[2].toInt();
    // A failed image can also be complete, but its natural size is 0, so the size has to be tested
    // as well.
    const bool loaded = complete && w > 0 && h > 0;
    withImage = loaded;
    // Both sides must exceed 20 pixels: 21 by 21 is shown, 20 by 300 is passed over. This keeps
    // tiny images out of the walk.
    if (loaded)
        return w > 20 && h > 20;
    // Without automatic image loading a pending or failed image is shown by its address.
    return !autoLoad;
}

// Draws the image as laid out in the page, so the result has its size on the page and not the
// natural size of the source.
QImage pictureOf(QWebElement& image)
{
    const QRect box = image.geometry();
    // An image without a box, such as a hidden one, gives a null picture, as there is nothing to
    // paint on.
    if (box.isEmpty())
        return QImage();
    QImage picture(box.size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels; without the fill they would show through the transparent
    // parts of the image.
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.translate(-box.topLeft());
    image.render(&painter);
    return picture;
}

// Returned by reference to the pointer so that setReader can exchange it in place; navigationModel
// below works the same way.
IReaderMode*& readerMode()
{
    static IReaderMode* reader = nullptr;
    return reader;
}

INavigationPageModel*& navigationModel()
{
    static INavigationPageModel* model = nullptr;
    return model;
}

} // namespace


// The previous model goes back to the caller, who can restore or dispose of it; nothing is deleted
// here.
INavigationPageModel* INavigationPageModel::setModel(INavigationPageModel* model)
{
    return std::exchange(navigationModel(), model);
}

IReaderMode* IReaderMode::setReader(IReaderMode* reader)
{
    return std::exchange(readerMode(), reader);
}

IReaderMode* IReaderMode::reader()
{
    return readerMode();
}

// Notes the absent part when no model is registered, but still returns null, so callers must
// check.
INavigationPageModel* INavigationPageModel::model()
{
    INavigationPageModel* model = navigationModel();
    if (!model)
        noteAbsentPart("navigation page model", "the navigation page's slots and edits do nothing");
    return model;
}


// ---- Find ----

int WindowPageFeatures::findInPage(FindRequest& request)
{
    if (!m_window.page())
        return 0;
    const QWebPage::FindFlags caseFlag = request.caseSensitive ? QWebPage::FindCaseSensitively : QWebPage::FindFlags();
    // Qt adds new highlights to the existing ones, so the marks of the last search must be cleared
    // first; an empty string with this flag does that.
    m_window.page()->findText(QString(), QWebPage::HighlightAllOccurrences);
    // Without HighlightAllOccurrences findText selects a single match instead of marking them all,
    // so selecting needs its own call.
    if (request.selectFirst)
        m_window.page()->findText(request.text, caseFlag);
    // A provisional value while the highlighting runs; the real count replaces it below.
    m_window.page()->setProperty(kFindMatches, 1);
    if (!request.noHighlight)
        m_window.page()->findText(request.text, caseFlag | QWebPage::HighlightAllOccurrences);
    // The engine marks every match; the count is capped by the limit.
    int count = countMatches(*m_window.page(), request.text, request.caseSensitive);
    // A limit of 0 means no cap. With a limit of 5, 12 matches are reported as 5, though all 12
    // stay highlighted.
    if (request.limit && count > request.limit)
        count = request.limit;
    m_window.page()->setProperty(kFindMatches, count);
    // The same capped number goes to the sender's record, the page property and the caller.
    request.matchCount = count;
    return count;
}

void WindowPageFeatures::clearFindHighlight()
{
    if (!m_window.page())
        return;
    m_window.page()->setProperty(kFindMatches, 0);
    m_window.page()->findText(QString(), QWebPage::HighlightAllOccurrences);
    // Only a real range is removed, so a caret in a text field stays where it is. This reaches the
    // focused frame alone, while the highlight call above works on the page.
    focusedFrame(*m_window.page())->evaluateJavaScript(QStringLiteral(
        "(function () { var s = window.getSelection(); if (s && s.type === 'Range') s.removeAllRanges(); })()"));
}

// A page that was never searched has no such property; the invalid QVariant converts to 0.
int WindowPageFeatures::findMatchCount() const
{
    return m_window.page() ? m_window.page()->property(kFindMatches).toInt() : 0;
}

// ---- Advertisements ----

void WindowPageFeatures::handleAdDiv(const QString& html)
{
    // The script appends to document.body, so a page that has no body element yet is left alone.
    if (!m_window.page() || m_window.page()->mainFrame()->findFirstElement(QStringLiteral("body")).isNull())
        return;
    // The markup enters the script as a literal in place of %1. The script text must stay Latin-1
    // and must not gain another percent sign followed by a digit, or arg would treat it as a place
    // marker.
    m_window.page()->mainFrame()->evaluateJavaScript(QString::fromLatin1(kSanitiseAd).arg(scriptLiteral(html)));
}

// ---- Image stepping ----

void WindowPageFeatures::stepImage(bool forward)
{
    if (!m_window.page())
        return;
    QList<QWebFrame*> frames;
    collectFrames(m_window.page()->mainFrame(), frames);
    QList<QWebElement> images;
    for (QWebFrame* frame : frames) {
        // Images are listed frame by frame: those of the main frame come first, then those of its
        // children, even where a child frame sits between two images on screen.
        for (const QWebElement& image : frame->findAllElements(QStringLiteral("img")))
            images << image;
    }
    QWebElement cursor = m_window.page()->property(kImageCursor).value<QWebElement>();
    int at = cursor.isNull() ? -1 : images.indexOf(cursor);
    // Starts just outside the list so that the first step lands on an end: forward from -1 tests
    // index 0, backward from images.size() tests the last image.
    if (at < 0) // gone from its document: start again
        at = forward ? -1 : images.size();
    const bool autoLoad = m_window.page()->settings()->testAttribute(QWebSettings::AutoLoadImages);

    auto* record = new ImageStepRecord;
    record->window = &m_window;
    // Stands in the address field when the walk finds no further image, which tells the receiver
    // that the end in this direction was reached.
    record->url = forward ? QStringLiteral("Last") : QStringLiteral("First");
    // With five images and the cursor at 2, forward tests 3 and 4, backward tests 1 and 0. An
    // empty list ends the loop at once and leaves the marker in place.
    for (int i = at + (forward ? 1 : -1); i >= 0 && i < images.size(); i += forward ? 1 : -1) {
        bool withImage = false;
        if (!isImageShown(images[i], autoLoad, withImage))
            continue;
        // A relative src has to be resolved against the frame that holds the image, which may have
        // another base than the main frame.
        record->url = images[i].webFrame()->baseUrl().resolved(QUrl(images[i].attribute(QStringLiteral("src")))).toString();
        if (withImage)
            record->image = pictureOf(images[i]);
        // The cursor moves only when an image was found, so after reaching the end a step the
        // other way continues from the last image shown.
        m_window.page()->setProperty(kImageCursor, QVariant::fromValue(images[i]));
        break;
    }
    // Without a view to receive it, or with the window closed, the record is not posted and is
    // still owned here, so it must be deleted.
    IThreadCmdHandler* view = CoreThreadContext::instance().contextMenuView();
    if (!view || m_window.isClosed()) {
        delete record;
        return;
    }
    // This goes straight to the context menu view and not through the window's postCommand. After
    // the post neither the command nor its record may be used here.
    auto* command = new ShellCommand;
    command->type = wcmd::ImageViewerStep;
    command->payload = record;
    command->handler = view;
    ShellThread::instance().post(command);
}

// Sets where the next stepImage starts: a step forward then looks from the image after this one, a
// step backward from the one before.
void WindowPageFeatures::setImageCursor(const QWebElement& image)
{
    if (m_window.page())
        m_window.page()->setProperty(kImageCursor, QVariant::fromValue(image));
}

// ---- Selection and address commands ----

void WindowPageFeatures::postSelectedText()
{
    if (!m_window.page())
        return;
    // An empty selection is posted too, so the shell gets an answer to its request;
    // copySelectedText, in contrast, posts nothing then.
    postText(m_window, wcmd::SelectedText, m_window.page()->selectedText());
    m_window.view().clearFocus();
}

void WindowPageFeatures::postTrimmedSelection()
{
    if (!m_window.page())
        return;
    postText(m_window, wcmd::TrimmedSelection, m_window.page()->selectedText().trimmed());
    m_window.view().clearFocus();
}

void WindowPageFeatures::searchSelection()
{
    if (!m_window.page())
        return;
    QString text = m_window.page()->selectedText();
    // With nothing selected the text of the focused link is searched instead. If that is empty as
    // well, an empty text is still posted.
    if (text.isEmpty())
        text = firstTextChildOfLink(focusedFrame(*m_window.page()));
    // Line breaks, tabs and other white space become plain spaces one for one; runs are not
    // shortened, so a line break followed by a tab gives two spaces.
    for (QChar& c : text) {
        if (c.isSpace() && c != QLatin1Char(' '))
            c = QLatin1Char(' ');
    }
    m_window.view().clearFocus();
    postText(m_window, wcmd::SearchWithText, text);
}

void WindowPageFeatures::copySelectedText()
{
    if (!m_window.page())
        return;
    const QString text = m_window.page()->selectedText();
    // An empty selection must not replace what the pasteboard already holds.
    if (!text.isEmpty())
        postText(m_window, wcmd::CopyToPasteboard, text);
    m_window.view().clearFocus();
}

void WindowPageFeatures::copyFocusedAddress()
{
    if (!m_window.page())
        return;
    QWebFrame* frame = focusedFrame(*m_window.page());
    // getAttribute returns the address as written in the markup, often relative, which is why it
    // is completed against the frame's base below.
    const QString address = frame->evaluateJavaScript(QStringLiteral(
        "(function () { var e = document.activeElement; if (!e) return '';"
        " if (e.tagName === 'A' || e.tagName === 'AREA') return e.getAttribute('href') || '';"
        " if (e.tagName === 'IMG') return e.getAttribute('src') || ''; return ''; })()")).toString();
    if (address.isEmpty())
        return;
    const QUrl completed = frame->baseUrl().resolved(QUrl(address));
    // The address is written here as a URL and also posted to the shell as text, both in completed
    // form.
    Pasteboard::generalPasteboard().writeURL(completed);
    postText(m_window, wcmd::CopyToPasteboard, completed.toString());
}

void WindowPageFeatures::copyFocusedLinkText()
{
    if (!m_window.page())
        return;
    const QString text = firstTextChildOfLink(focusedFrame(*m_window.page()));
    if (!text.isEmpty())
        postText(m_window, wcmd::CopyToPasteboard, text);
}

void WindowPageFeatures::copyCurrentUrl()
{
    if (!m_window.page())
        return;
    const QString address = m_window.currentURL();
    // Addresses with the "ext:" prefix are not copied; the comparison is case-sensitive.
    if (!address.startsWith(QLatin1String("ext:")))
        postText(m_window, wcmd::CopyToPasteboard, address);
}

// ---- Link clicks from the shell ----

void WindowPageFeatures::handleLinkClick(const QString& address)
{
    if (!m_window.page())
        return;
    QWebFrame* frame = focusedFrame(*m_window.page());
    // A script address names no document, so there is nothing to record as visited.
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive))
        return;
    const QString document = frame->url().toString();
    // A jump inside the shown document is not recorded: the address has a "#" and begins with the
    // document's own address.
    if (address.contains(QLatin1Char('#')) && !document.isEmpty() && address.startsWith(document))
        return;
    const QString completed = frame->baseUrl().resolved(QUrl(address)).toString();
    VisitedLinks& links = VisitedLinks::instance();
    // Each click leaves two entries under the document, the completed address with ".click" added
    // and the plain one. The suffix keeps the two apart.
    links.addLink(document, completed + QStringLiteral(".click"));
    links.addLink(document, completed);
}

// ---- Navigation page ----

void WindowPageFeatures::handleMyNaviCommand(NaviRequest& request)
{
    if (!m_window.page())
        return;
    INavigationPageModel* model = INavigationPageModel::model();
    // Shared end of the two operations that report a result. Any result from 0 up is a success: it
    // posts 1, refreshes the element and writes 1. A negative one posts 0, skips the refresh and
    // writes -1. The result pointer may be null, so it is tested before the write.
    auto answer = [&](int result) {
        const bool ok = result >= 0;
        m_window.postCommand(wcmd::MyNaviResult, payloadValue(ok ? 1 : 0));
        if (ok)
            refreshMyNaviElement({ .layoutOnly = true });
        if (request.result)
            *request.result = ok ? 1 : -1;
    };
    switch (request.op) {
    case 7:
        // A null address is stored as an empty but non-null string. The operation only keeps the
        // address: no refresh and no answer follow.
        m_pendingNaviAddress = request.url.isNull() ? QString(QLatin1String("")) : request.url;
        return;
    // These operations report nothing back, so the result pointer stays unwritten. The refresh
    // follows even without a model, and for 5 it is the whole effect.
    case 0: case 1: case 3: case 5: case 6:
        if (model) {
            if (request.op == 0)
                model->lock(request.index);
            else if (request.op == 1)
                model->unlock(request.index);
            else if (request.op == 3)
                model->remove(request.index);
            else if (request.op == 6)
                model->clearHistory();
        }
        refreshMyNaviElement({ .layoutOnly = true });
        return;
    case 2:
        // A missing model is answered like a refusal, so the shell still gets its result command.
        answer(model ? model->modify(request.index, request.url, request.title) : -1);
        return;
    case 4:
        answer(model ? model->add(request.index, request.url, request.title, request.replace != 0) : -1);
        return;
    default:
        return;
    }
}

// Sends an event to the element with id vq_mynavi in the main frame; a page without one is
// unaffected. The event does not bubble, so the listener must sit on the element itself. The two
// flags are written into the script as the words true and false.
void WindowPageFeatures::refreshMyNaviElement(const MyNaviRefresh& how)
{
    const bool layoutOnly = how.layoutOnly;
    const bool reset = how.reset;
    if (!m_window.page())
        return;
    // The page's own element rebuilds itself on this event.
    m_window.page()->mainFrame()->evaluateJavaScript(QStringLiteral(
        "(function (layoutOnly, reset) { var e = document.getElementById('vq_mynavi'); if (!e) return;"
        " var ev = document.createEvent('CustomEvent'); ev.initCustomEvent('vqrefresh', false, false, { layoutOnly: layoutOnly, reset: reset });"
        " e.dispatchEvent(ev); })(%1, %2)").arg(layoutOnly ? "true" : "false", reset ? "true" : "false"));
}

// Reading the address does not clear it; it stays until the next operation 7 replaces it.
QString WindowPageFeatures::pendingMyNaviUrl() const
{
    return m_pendingNaviAddress;
}
