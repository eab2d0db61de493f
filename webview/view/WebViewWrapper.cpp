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
#include "webview/view/WrapperRecords.h"

#include <QPainter>
#include <QWebElement>
#include <QWebFrame>
#include <QWebHistory>
#include <cmath>


namespace {

const QString kStartPage = QStringLiteral("ext:lp:lp_navi");

int truncated(double value)
{
    return int(std::trunc(value));
}

} // namespace

void WebViewWrapper::askEngine(const std::function<void()>& call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSyncFor(call, kEngineQuestionTimeout);
}

void WebViewWrapper::askEngineRunningScript(const std::function<void()>& call)
{
    WebCoreWorkerThread::globalWebCoreThread()->performSyncWithin(call, kEngineQuestionTimeout);
}

bool WebViewWrapper::askEngine(ecmd::Id type, void* payload)
{
    platform::assertMainThread();
    return EngineCommandQueue::instance().sendSyncFor(command(type, payload), kEngineQuestionTimeout);
}

WebViewWrapper::WebViewWrapper()
{
    ShellThread::instance().registerHandler(this);
    // The window takes the core context's one-pixel drawing context itself.
    m_window = new CWebView(this, CSettingManager::instance());
    m_engine = EngineWindowProxy(m_window);
    // Posted: nothing reads its answer, and what the shell sends next queues
    // behind it, so a page busy in a script never holds a new tab.
    post(ecmd::InitPage, payloadValue(1));
    setVisible(true);
}

WebViewWrapper::~WebViewWrapper()
{
    ShellThread::instance().unregisterHandler(this);
    // Posted: the window goes when the engine is free (a page's script may
    // hold it); until then it no longer calls this wrapper.
    if (m_window)
        m_window->detachHandler();
    post(ecmd::DestroyWindow, this);
    m_window = nullptr;
}

bool WebViewWrapper::isFocused()
{
    return m_view.load() && m_viewShown.load();
}

EngineCommand* WebViewWrapper::command(ecmd::Id type, void* payload) const
{
    auto* record = new EngineCommand;
    record->window = m_window;
    record->type = type;
    record->payload = payload;
    return record;
}

void WebViewWrapper::post(ecmd::Id type, void* payload)
{
    platform::assertMainThread();
    EngineCommandQueue::instance().post(command(type, payload));
}

template<typename T>
bool WebViewWrapper::dropUnlessRun(ecmd::Id type, T* payload)
{
    if (EngineCommandTable::entry(type))
        return false;
    delete payload;
    return true;
}

// ---- Engine commands ----

void WebViewWrapper::sendKeyEvent(int key)
{
    int code = key == 1 ? 13 : key == 2 ? 8 : 0;
    if (!code)
        return;
    post(ecmd::KeyEvent, new EngineKeyEvent(EngineKeyEvent::KeyDown, code, 0, 0, 0));
    post(ecmd::KeyEvent, new EngineKeyEvent(EngineKeyEvent::KeyUp, code, 0, 0, 0));
}

void WebViewWrapper::noticeKeyboardHide()
{
    post(ecmd::TouchEvent, new EngineEventRecord(EngineEventRecord::TouchDown, EnginePoint { -1, -1 }, 0, 1, 0));
}

void WebViewWrapper::sendTouchEvent(int kind, const QPoint& point, int clicks, int flags)
{
    auto* record = new EngineEventRecord(kind, EnginePoint { point.x(), point.y() }, 0, clicks, flags);
    record->timestamp = platform::Clock::now();
    post(ecmd::TouchEvent, record);
}

void WebViewWrapper::goBack() { m_engine.goBack(); }
void WebViewWrapper::goForward() { m_engine.goForward(); }
void WebViewWrapper::reload() { m_engine.reload(); }
void WebViewWrapper::stopLoading() { m_engine.stopLoading(); }

void WebViewWrapper::loadUrl(const QString& url, bool recordFootmark)
{
    if (recordFootmark && !ui::UserDefaults::standard().boolForKey(QStringLiteral("NoFootmark")) && url != kStartPage) {
        auto* record = new MyNaviRecord;
        record->op = 7;
        record->url = url;
        if (!dropUnlessRun(ecmd::MyNaviCommand, record)) {
            askEngine(ecmd::MyNaviCommand, record);
            delete record; // the sender keeps the record
        }
    }
    m_engine.loadUrl(url);
}

std::vector<std::optional<QString>> WebViewWrapper::pageProperties()
{
    std::vector<std::optional<QString>> rows;
    rows.reserve(5);
    auto* record = new PagePropertiesRecord;
    // The engine side fills the cells; the record and its cells stay ours.
    if (askEngine(ecmd::PageInfo, record)) {
        for (int index : { 2, 3, 0, 1, 4 }) {
            if (StringCell* cell = record->cells[index])
                rows.push_back(cell->text.isNull() ? QString(QLatin1String("")) : cell->text);
            else
                rows.push_back(std::nullopt);
        }
    }
    for (StringCell* cell : record->cells)
        delete cell;
    delete record;
    return rows;
}

void WebViewWrapper::setViewRect(int width, int height)
{
    post(ecmd::SetViewRect, new ViewRectRequest { QRect(0, 0, width, height) });
}

void WebViewWrapper::cleanUserData(int kinds)
{
    if (kinds & 1)
        post(ecmd::ClearCookies);
    if (kinds & 2)
        post(ecmd::ClearCaches);
    if (kinds & 4)
        post(ecmd::ClearFormAutoFill);
    if (kinds & 8)
        post(ecmd::ClearIcons);
}

void WebViewWrapper::insertText(const QString& text)
{
    if (!m_window || !acceptsText())
        return;
    auto* record = new TextInsertRecord;
    record->text = QString(text.constData(), text.size());
    record->mode = 10000;
    if (!dropUnlessRun(ecmd::SetFieldText, record))
        post(ecmd::SetFieldText, record);
}

void WebViewWrapper::updateSettings(uint32_t changedGroups)
{
    // Nothing waits for its answer: a tab busy in a script never holds the shell.
    post(ecmd::ApplySettings, payloadValue(changedGroups));
}

uint32_t WebViewWrapper::allSettingGroups()
{
    return 1u << UiGroup | 1u << PageGroup | 1u << NetworkGroup | 1u << AdvanceGroup;
}

void WebViewWrapper::freeCopyMenuAction(int item)
{
    if (!m_window)
        return;
    if (item == 100)
        post(ecmd::SearchSelection);
    else if (item == 101)
        post(ecmd::CopySelectedText);
}

void WebViewWrapper::contextMenuItem(int tag)
{
    post(ecmd::ContextMenuItem, payloadValue(tag));
}

void WebViewWrapper::setVisible(bool visible)
{
    post(ecmd::SetVisible, payloadValue(visible ? 1 : 2));
    post(ecmd::SetActive, payloadValue(visible ? 1 : 0));
    post(ecmd::ApplyActiveColours, payloadValue(visible ? 1 : 0));
}

void WebViewWrapper::fileChosen(const QString& path)
{
    // The engine reads a StringCell; a null payload is "no file".
    auto* chosen = path.isNull() ? nullptr : new StringCell { path };
    if (!dropUnlessRun(ecmd::FileChosen, chosen))
        post(ecmd::FileChosen, chosen);
}

void WebViewWrapper::setFormAutoFillOption(int answer)
{
    post(ecmd::SetFormAutoFillOption, payloadValue(answer));
}

void WebViewWrapper::removeHomeTabOfPage(int pageIndex)
{
    post(ecmd::RemoveHomeTabOfPage, payloadValue(pageIndex));
}

void WebViewWrapper::selectHomeTab(int pageIndex, bool navigationTab)
{
    post(navigationTab ? ecmd::SelectHomeTabKeep : ecmd::SelectHomeTab, payloadValue(pageIndex));
}

void WebViewWrapper::answerElementRequest(int kind, int answer)
{
    post(ecmd::AnswerElementRequest, new ElementAnswer { kind, answer });
}

void WebViewWrapper::choosePopupRow(int row, int popupId)
{
    auto* choice = new PopupChoice { row, popupId };
    if (!dropUnlessRun(ecmd::ChoosePopupRow, choice))
        post(ecmd::ChoosePopupRow, choice);
}

void WebViewWrapper::switchSmartReader(bool on)
{
    post(ecmd::SetSmartReaderEnabled, payloadValue(on ? 1 : 0));
}

void WebViewWrapper::sendMenuSize(int width, int height)
{
    if (!m_window)
        return;
    auto* record = new MenuSizeRecord { width, height };
    if (!dropUnlessRun(ecmd::SetMenuSize, record))
        post(ecmd::SetMenuSize, record);
}

void WebViewWrapper::myNaviOperation(int op, int index, const QString& url, const QString& title, bool replace, int8_t* result)
{
    auto* record = new MyNaviRecord;
    record->op = op;
    record->index = index;
    record->title = QLatin1String("");
    record->url = QLatin1String("");
    if (op == 2 || op == 4) {
        record->title = title;
        record->url = url;
        record->result = result;
        record->replace = op == 2 ? 1 : uint8_t(replace);
    }
    if (!dropUnlessRun(ecmd::MyNaviCommand, record)) {
        askEngine(ecmd::MyNaviCommand, record);
        delete record; // the sender keeps the record
    }
}

void WebViewWrapper::updateInputRect()
{
    if (!m_window)
        return;
    post(ecmd::ComputeInputRect);
}

// ---- Queries ----

bool WebViewWrapper::canGoBack()
{
    bool answer = false;
    askEngine([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->page()->history()->canGoBack(); });
    return answer;
}

bool WebViewWrapper::canGoForward()
{
    bool answer = false;
    askEngine([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->page()->history()->canGoForward(); });
    return answer;
}

bool WebViewWrapper::isInSmartReader()
{
    bool answer = false;
    askEngine([&] { answer = CWebView::isLive(m_window) && m_window->isInSmartReader(); });
    return answer;
}

bool WebViewWrapper::isInHomePage()
{
    bool answer = false;
    askEngine([&] {
        answer = CWebView::isLive(m_window) && m_window->currentURL().startsWith(QLatin1String("ext:lp:lp_"), Qt::CaseSensitive);
    });
    return answer;
}

QRect WebViewWrapper::inputRect()
{
    // Runs a snippet in the page, which the page can hold: the answer lives
    // as long as the call, which may end after we stopped waiting.
    auto rect = std::make_shared<QRect>();
    CWebView* window = m_window;
    askEngineRunningScript([window, rect] {
        if (CWebView::isLive(window))
            *rect = window->view().inputRect();
    });
    return *rect;
}

QPoint WebViewWrapper::inputOrigin()
{
    QPoint point;
    askEngine([&] {
        if (CWebView::isLive(m_window))
            point = m_window->viewState().inputPoint;
    });
    return point;
}

bool WebViewWrapper::hasPluginContent()
{
    // Plug-in widgets are never shown by the engine here.
    return false;
}

bool WebViewWrapper::isThumbnailMode()
{
    bool answer = false;
    askEngine([&] { answer = CWebView::isLive(m_window) && m_window->page() && m_window->view().isThumbnailMode(); });
    return answer;
}

void WebViewWrapper::storeViewFrame(int width, int height)
{
    // Posted: nothing waits for it, and later calls queue behind it.
    CWebView* window = m_window;
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([window, width, height] {
        if (CWebView::isLive(window))
            window->storeViewRect(QRect(0, 0, width, height));
    });
}

WebViewWrapper::ContentGeometry WebViewWrapper::contentsSizeAndOffset()
{
    ContentGeometry geometry;
    askEngine([&] {
        if (!CWebView::isLive(m_window) || !m_window->page())
            return;
        const WindowView::ContentsSizeAndOffset size = m_window->view().contentsSizeAndOffset();
        geometry = { size.width, size.height, size.scrollX, size.scrollY };
    });
    return geometry;
}

float WebViewWrapper::viewportZoom()
{
    float zoom = 0;
    askEngine([&] {
        if (!CWebView::isLive(m_window))
            return;
        zoom = m_window->viewState().fixedScale;
        if (zoom == 0)
            zoom = m_window->view().zoom();
    });
    return zoom;
}

WebViewWrapper::VisitState WebViewWrapper::visitState()
{
    VisitState state;
    askEngine([&] {
        if (!CWebView::isLive(m_window))
            return;
        state.hasWindow = true;
        state.address = m_window->currentURL();
        // The load's document and plug-in samples are not kept by the window
        // yet: no page here counts as a document of its own or holds plug-ins.
    });
    return state;
}

bool WebViewWrapper::acceptsText()
{
    // As inputRect: the page can hold its snippet.
    auto answer = std::make_shared<bool>(false);
    CWebView* window = m_window;
    askEngineRunningScript([window, answer] {
        if (!CWebView::isLive(window) || !window->isActive() || !window->page())
            return;
        // The document's active element: ":focus" matches only while the
        // page itself has the input focus, which a tab's page never gets here.
        *answer = window->page()->currentFrame()->evaluateJavaScript(QStringLiteral(
            "(function () { var e = document.activeElement; if (!e) return false; var t = e.tagName.toLowerCase();"
            " return t === 'input' || t === 'textarea' || e.getAttribute('contenteditable') === 'true'; })()")).toBool();
    });
    return *answer;
}

// ---- Engine-thread calls ----

void WebViewWrapper::paint(QPainter& painter, const QRectF& rect)
{
    if (!m_window || !CWebView::isLive(m_window) || !m_window->page())
        return;
    const QRect area(truncated(rect.x()), truncated(rect.y()), truncated(rect.width()), truncated(rect.height()));
    painter.save();
    m_window->view().paint(painter, area);
    painter.restore();
}
