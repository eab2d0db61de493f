/*
 * Turns the shell's requests for one tab into engine commands and questions, sent through a proxy
 * that is bound to the tab's window. The constructor creates the window, setUpEngine starts its
 * page, and the destructor queues the window's end instead of deleting it. Most methods are a
 * single call on the proxy; the others translate numbers into commands, fill a record or check a
 * condition first. Painting is the exception: it runs on the engine thread and works on the window
 * directly.
 */
#include "webview/view/WebViewWrapper.h"
#include "port/pagefeatures/FeatureCommands.h"

#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingGroups.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/EngineCommandTable.h"
#include "foundation/thread/EngineEvents.h"
#include "foundation/thread/ShellThread.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecks.h"
#include "platform/ui/UserDefaults.h"
#include "port/popup/PopupMenuCommands.h"
#include "port/view/WindowViewState.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "webview/view/WebViewWrapperDelegate.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/window/WindowCommands.h"

#include <QPainter>
#include <QWebFrame>
#include <cmath>


namespace {

const QString kStartPage = QStringLiteral("ext:lp:lp_navi");

// Cuts towards zero, so 3.7 gives 3 and -3.7 gives -3.
int truncated(double value)
{
    return int(std::trunc(value));
}

} // namespace

WebViewWrapper::WebViewWrapper(PageSetUp setUp)
{
    ShellThread::instance().registerHandler(this);
    // The window takes the core context's one-pixel drawing context itself.
    m_window = new CWebView(this, CSettingManager::instance());
    // The proxy is bound to the window, so it has to follow the window's creation and come before
    // setUpEngine, which already sends commands.
    m_engine = EngineWindowProxy(m_window);
    if (setUp == PageSetUp::Now)
        setUpEngine();
}

void WebViewWrapper::setUpEngine()
{
    // A second call does nothing, so a page that was set up at construction can be asked for again
    // without another initPage.
    if (m_engineSetUp)
        return;
    m_engineSetUp = true;
    // Posted: nothing reads its answer, and what the shell sends next queues
    // behind it, so a page busy in a script never holds a new tab.
    m_engine.initPage(1);
    // Has to follow initPage, so that the visibility commands queue behind the page's creation.
    setVisible(true);
}

WebViewWrapper::~WebViewWrapper()
{
    ShellThread::instance().unregisterHandler(this);
    // Posted: the window goes when the engine is free (a page's script may
    // hold it); until then it no longer calls this wrapper.
    m_engine.detachHandler();
    // Queued after detachHandler, so the window stops calling this object before it is destroyed.
    // The wrapper then drops its pointer and never deletes the window here.
    m_engine.destroyWindow();
    m_window = nullptr;
}

bool WebViewWrapper::isFocused()
{
    // True when a view is set and it is shown; either one alone is not enough.
    return m_view.load() && m_viewShown.load();
}

// ---- Engine commands ----

void WebViewWrapper::sendKeyEvent(int key)
{
    // Key 1 is sent as code 13 and key 2 as code 8; other values send nothing.
    int code = key == 1 ? 13 : key == 2 ? 8 : 0;
    if (!code)
        return;
    // One key press is a pair, down and then up with the same code.
    m_engine.keyEvent(EngineKeyEvent(EngineKeyEvent::KeyDown, code, 0, 0, 0));
    m_engine.keyEvent(EngineKeyEvent(EngineKeyEvent::KeyUp, code, 0, 0, 0));
}

void WebViewWrapper::noticeKeyboardHide()
{
    // Sent as a touch-down at (-1, -1), a point outside the view's rectangle, which starts at 0,
    // 0. No touch-up follows it here.
    m_engine.touchEvent(EngineEventRecord(EngineEventRecord::TouchDown, EnginePoint { -1, -1 }, 0, 1, 0));
}

void WebViewWrapper::sendTouchEvent(int kind, const QPoint& point, int clicks, int flags)
{
    EngineEventRecord record(kind, EnginePoint { point.x(), point.y() }, 0, clicks, flags);
    record.timestamp = platform::Clock::now();
    m_engine.touchEvent(record);
}

void WebViewWrapper::goBack() { m_engine.goBack(); }
void WebViewWrapper::goForward() { m_engine.goForward(); }
void WebViewWrapper::reload() { m_engine.reload(); }
void WebViewWrapper::stopLoading() { m_engine.stopLoading(); }

void WebViewWrapper::loadUrl(const QString& url, bool recordFootmark)
{
    // The visit is recorded when the caller asks for it, the user setting NoFootmark is off and
    // the address is not the start page. The result of the record command is ignored, so the page
    // loads either way.
    if (recordFootmark && !ui::UserDefaults::standard().boolForKey(QStringLiteral("NoFootmark")) && url != kStartPage) {
        NaviRequest record;
        record.op = 7;
        record.url = url;
        m_engine.myNaviCommand(record, kEngineQuestionTimeout);
    }
    m_engine.loadUrl(url);
}

// Returns five rows when the engine answers and an empty list when it does not. A row without a
// cell is nullopt, while a cell with null text becomes an empty string, so callers can tell the
// two apart.
std::vector<std::optional<QString>> WebViewWrapper::pageProperties()
{
    std::vector<std::optional<QString>> rows;
    rows.reserve(5);
    auto* record = new PagePropertiesRecord;
    // The engine side fills the cells; the record and its cells stay ours.
    if (m_engine.pageProperties(*record, kEngineQuestionTimeout)) {
        // The rows come out in a different order from the cells: row 0 is cell 2, row 1 is cell 3,
        // then cells 0, 1 and 4.
        for (int index : { 2, 3, 0, 1, 4 }) {
            if (StringCell* cell = record->cells[index])
                rows.push_back(cell->text.isNull() ? QString(QLatin1String("")) : cell->text);
            else
                rows.push_back(std::nullopt);
        }
    }
    // Runs with or without an answer; deleting a cell that is still null does nothing.
    for (StringCell* cell : record->cells)
        delete cell;
    delete record;
    return rows;
}

void WebViewWrapper::setViewRect(int width, int height)
{
    m_engine.setViewRect(QRect(0, 0, width, height));
}

// The argument is a set of bits, so 5 (1 + 4) clears cookies and form filling and leaves caches
// and icons.
void WebViewWrapper::cleanUserData(int kinds)
{
    if (kinds & 1)
        m_engine.clearCookies();
    if (kinds & 2)
        m_engine.clearCaches();
    if (kinds & 4)
        m_engine.clearFormAutoFill();
    if (kinds & 8)
        m_engine.clearIcons();
}

void WebViewWrapper::insertText(const QString& text)
{
    // The engine is asked first, and text is dropped when it does not accept any.
    if (!m_window || !acceptsText())
        return;
    // Mode 10000 inserts the text.
    m_engine.setFieldText(QString(text.constData(), text.size()), 10000);
}

void WebViewWrapper::updateSettings(uint32_t changedGroups)
{
    // Nothing waits for its answer: a tab busy in a script never holds the shell.
    m_engine.applySettings(changedGroups);
}

uint32_t WebViewWrapper::allSettingGroups()
{
    // Each group's number is a bit position: a group numbered 3 would add 8 to the mask that
    // updateSettings takes.
    return 1u << UiGroup | 1u << PageGroup | 1u << NetworkGroup | 1u << AdvanceGroup;
}

void WebViewWrapper::freeCopyMenuAction(int item)
{
    if (!m_window)
        return;
    // Item 100 searches for the selection and 101 copies it; other items are ignored.
    if (item == 100)
        m_engine.searchSelection();
    else if (item == 101)
        m_engine.copySelectedText();
}

void WebViewWrapper::contextMenuItem(int tag)
{
    m_engine.contextMenuItem(tag);
}

void WebViewWrapper::setVisible(bool visible)
{
    // The engine's visibility argument is 1 for shown and 2 for hidden, not 1 and 0. The active
    // state and its colours follow the same flag, so the three commands belong together.
    m_engine.setVisible(visible ? 1 : 2);
    m_engine.setActive(visible);
    m_engine.applyActiveColours(visible);
}

void WebViewWrapper::fileChosen(const QString& path)
{
    m_engine.fileChosen(path);
}

void WebViewWrapper::setFormAutoFillOption(int answer)
{
    m_engine.setFormAutoFillOption(answer);
}

void WebViewWrapper::removeHomeTabOfPage(int pageIndex)
{
    m_engine.removeHomeTabOfPage(pageIndex);
}

void WebViewWrapper::selectHomeTab(int pageIndex, bool navigationTab)
{
    // Same page index either way; the flag chooses between the engine's two selection commands.
    if (navigationTab)
        m_engine.selectHomeTabKeep(pageIndex);
    else
        m_engine.selectHomeTab(pageIndex);
}

void WebViewWrapper::answerElementRequest(int kind, int answer)
{
    m_engine.answerElementRequest(kind, answer);
}

void WebViewWrapper::choosePopupRow(int row, int popupId)
{
    m_engine.choosePopupRow(row, popupId);
}

void WebViewWrapper::switchSmartReader(bool on)
{
    m_engine.setSmartReaderEnabled(on);
}

void WebViewWrapper::sendMenuSize(int width, int height)
{
    if (!m_window)
        return;
    m_engine.setMenuSize(width, height);
}

// Title, address, result and replace reach the engine for operations 2 and 4 alone. Other
// operations send the index with empty texts, and the caller's result pointer is not passed on.
void WebViewWrapper::myNaviOperation(int op, int index, const QString& url, const QString& title, bool replace, int8_t* result)
{
    NaviRequest record;
    record.op = op;
    record.index = index;
    record.title = QLatin1String("");
    record.url = QLatin1String("");
    if (op == 2 || op == 4) {
        record.title = title;
        record.url = url;
        record.result = result;
        // Operation 2 sets replace to 1 whatever the caller passed; operation 4 uses the caller's
        // value.
        record.replace = op == 2 ? 1 : uint8_t(replace);
    }
    m_engine.myNaviCommand(record, kEngineQuestionTimeout);
}

void WebViewWrapper::updateInputRect()
{
    if (!m_window)
        return;
    // Asks for a new computation and returns nothing; the rectangle is read separately with
    // inputRect.
    m_engine.computeInputRect();
}

// ---- Queries ----

bool WebViewWrapper::canGoBack() { return m_engine.canGoBack(); }
bool WebViewWrapper::canGoForward() { return m_engine.canGoForward(); }
bool WebViewWrapper::isInSmartReader() { return m_engine.isInSmartReader(); }
// True on what the engine calls a local page. The zoom code uses this answer to fix the scale.
bool WebViewWrapper::isInHomePage() { return m_engine.isOnLocalPage(); }
QRect WebViewWrapper::inputRect() { return m_engine.inputRect(); }
QPoint WebViewWrapper::inputOrigin() { return m_engine.inputOrigin(); }

bool WebViewWrapper::hasPluginContent()
{
    // Plug-in widgets are never shown by the engine here.
    return false;
}

bool WebViewWrapper::isThumbnailMode() { return m_engine.isThumbnailMode(); }
WebViewWrapper::NavigationState WebViewWrapper::navigationState() { return m_engine.navigationState(); }
WebViewWrapper::ZoomState WebViewWrapper::zoomState() { return m_engine.zoomState(); }

void WebViewWrapper::storeViewFrame(int width, int height)
{
    // Uses a different command from setViewRect, with the same rectangle starting at 0, 0. The
    // tab's setFrame calls it before it sends the visible rectangle.
    m_engine.storeViewRect(QRect(0, 0, width, height));
}

WebViewWrapper::ContentGeometry WebViewWrapper::contentsSizeAndOffset() { return m_engine.contentsSizeAndOffset(); }
float WebViewWrapper::viewportZoom() { return m_engine.viewportZoom(); }
WebViewWrapper::VisitState WebViewWrapper::visitState() { return m_engine.visitState(); }
bool WebViewWrapper::acceptsText() { return m_engine.acceptsText(); }

// ---- Engine-thread calls ----

uint64_t WebViewWrapper::paint(QPainter& painter, const QRectF& rect)
{
    // The order matters: the window must be known to be live before its page is looked up. If any
    // test fails, nothing is drawn and the result is 0.
    if (!m_window || !CWebView::isLive(m_window) || !m_window->page())
        return 0;
    // Each value is cut on its own: (10.6, 0, 20.9, 5) becomes (10, 0, 20, 5).
    const QRect area(truncated(rect.x()), truncated(rect.y()), truncated(rect.width()), truncated(rect.height()));
    // Saved and restored around the drawing, so changes the view makes to the painter's state do
    // not reach the caller.
    painter.save();
    const uint64_t paint = m_window->view().paint(painter, area);
    painter.restore();
    return paint;
}
