/*
 * Connects one engine page's navigation, form, request and data events to the rules kept
 * elsewhere. A navigation passes through acceptNavigationRequest(): memory is freed, history moves
 * and reloads of "wnd:" pages are dealt with, then links go through the dispatcher and perhaps
 * into a new page. Two members carry state between events: the trusted link, set by
 * noteLinkActivation() and used up by the next link navigation, and the page cache hold, set on
 * leaving an error page and lifted by frameCommitted(). Loads started for new pages are marked as
 * own loads first.
 */
#include "hooks/PageHooksVq.h"

#include "engine/page/FrameRecord.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/WebPageVq.h"
#include "foundation/device/MemoryPressure.h"
#include "hooks/DocumentFlags.h"
#include "hooks/LinkDispatcher.h"
#include "hooks/NavigationSteps.h"
#include "hooks/RequestHeaders.h"
#include "hooks/ScriptActions.h"
#include "port/dialogs/WindowDialogs.h"
#include "port/window/CWebView.h"
#include "port/window/EngineCacheControlVq.h"
#include "port/window/WindowCommands.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebFrame>
#include <QWebHistory>
#include <QWebSettings>

namespace {

// While a page the proxy marked is still parsing, its scripts may not
// rewrite it.
const char kParsingGuard[] = R"js((function () {
    function loading() { return document.readyState == "loading"; }
    function guard(proto, name) {
        var original = proto[name];
        if (typeof original != "function")
            return;
        proto[name] = function () { return loading() ? undefined : original.apply(this, arguments); };
    }
    function guardSetter(proto, name) {
        var d = Object.getOwnPropertyDescriptor(proto, name);
        if (!d || !d.set)
            return;
        Object.defineProperty(proto, name, { configurable: true, enumerable: d.enumerable, get: d.get,
            set: function (v) { if (!loading()) d.set.call(this, v); } });
    }
    ["write", "writeln", "adoptNode", "createDocumentFragment"].forEach(function (n) {
        guard(Document.prototype, n);
        if (window.HTMLDocument)
            guard(HTMLDocument.prototype, n);
    });
    ["innerHTML", "outerHTML", "innerText", "outerText"].forEach(function (n) {
        guardSetter(Element.prototype, n);
        guardSetter(HTMLElement.prototype, n);
    });
})();)js";

void followFrame(QWebFrame* frame)
{
    // Runs after each load of the frame, the metas before the image sizes.
    QPointer<QWebFrame> guarded(frame);
    QObject::connect(frame, &QWebFrame::loadFinished, frame, [guarded] {
        if (!guarded)
            return;
        DocumentFlags::applyLoadedMetas(guarded);
        DocumentFlags::applyOriginalImageSizes(guarded);
    });
}

} // namespace

PageHooksVq::PageHooksVq(WebPageVq& page)
    : m_page(page)
{
    // The main frame exists before the signal below is connected, so it must be followed by hand;
    // frames made later arrive through frameCreated.
    followFrame(page.mainFrame());
    QObject::connect(&page, &QWebPage::frameCreated, &page, [](QWebFrame* frame) { followFrame(frame); });
    QObject::connect(page.mainFrame(), &QWebFrame::urlChanged, &page, [this] { frameCommitted(m_page.mainFrame()); });
    QObject::connect(page.scripts(), &PageScriptInjector::frameScriptsInstalled, &page, [](QWebFrame* frame) {
        // The record is looked up again at each installation, because the mark belongs to the
        // frame's current document. The guard goes in before the script actions start to watch.
        const FrameRecord* record = FrameRecords::instance().current(frame);
        if (record && record->has(FrameRecord::ProxyExecJS))
            frame->evaluateJavaScript(QString::fromLatin1(kParsingGuard));
        ScriptActions::watch(frame);
    });
}

void PageHooksVq::releaseMemoryIfLow()
{
    if (!isMemoryLow())
        return;
    releasePageCacheAndPrune();
    pruneMemoryCache();
}

void PageHooksVq::receivedData(int length, bool dataHeld)
{
    // Small chunks, and data that is not held, cost too little to be worth a memory check: 2047
    // bytes never trigger one.
    if (length >= 2048 && dataHeld)
        releaseMemoryIfLow();
}

void PageHooksVq::noteLinkActivation(const QString& address, bool trusted)
{
    // An untrusted activation clears an earlier trusted one, so a script's link cannot pass as the
    // click before it.
    m_trustedLink = trusted ? address : QString();
    // A script link never asks the navigation question: the shell hears of
    // it here, as of every other followed link.
    if (address.startsWith(QLatin1String("javascript:"), Qt::CaseInsensitive)) {
        if (CWebView* window = CWebView::windowForPage(&m_page))
            window->postPageEvent();
    }
}

bool PageHooksVq::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, QWebPage::NavigationType type,
    NavigationOrigin origin)
{
    const QUrl url = request.url();
    // Command fields are split at "|", which the engine sends encoded.
    const QString address = url.toString().replace(QLatin1String("%7C"), QLatin1String("|"), Qt::CaseInsensitive);
    CWebView* window = CWebView::windowForPage(&m_page);
    // A move inside the document is no navigation.
    const bool sameDocument = frame && url.hasFragment()
        && url.adjusted(QUrl::RemoveFragment) == frame->url().adjusted(QUrl::RemoveFragment);
    // Only a target with a fragment can be a move inside the document: from /p to /p#x is one,
    // from /p#x to /p is not and frees memory if low.
    if (!sameDocument)
        releaseMemoryIfLow();

    if (type == QWebPage::NavigationTypeBackOrForward && window && frame && !frame->parentFrame()
        && address.startsWith(QLatin1String("wnd:"), Qt::CaseInsensitive)) {
        // The history may already point at the item: compare with where the
        // page was when its document last committed.
        const QList<QWebHistoryItem> items = m_page.history()->items();
        // Finds the entry with this address nearest to the committed one. With the page at 3 and
        // matches at 1 and 4, 4 wins and the direction is 1; with matches at 2 and 4 the tie goes
        // to the earlier one, giving -1. No match counts as forward.
        int step = -1;
        for (int i = 0; i < items.size(); ++i) {
            if (i != m_committedIndex && items.at(i).url() == url
                && (step < 0 || qAbs(i - m_committedIndex) < qAbs(step - m_committedIndex)))
                step = i;
        }
        const int direction = step >= 0 && step < m_committedIndex ? -1 : 1;
        auto* target = new WndTargetRecord { address.mid(4), direction };
        // The record belongs to the window once the command is accepted; a refused one must be
        // deleted here. The navigation itself goes on.
        if (!window->postCommand(wcmd::WndPage, target))
            delete target;
    }

    if (type == QWebPage::NavigationTypeReload && window && frame && NavigationSteps::reloadThroughWindow(*window, *frame, address))
        return false;

    // A null frame means a new-window link, which takes the link steps whatever its origin.
    if (!frame || RequestRoles::takesLinkSteps(origin)) {
        if (window) {
            window->postPageEvent();
            // Comes before dispatch(), so a link that ends up with the shell is still remembered.
            NavigationSteps::noteInternalPageLink(*window, address);
        }
        // With scripts on, a click counts as the user's only if its address matches the reported
        // activation; with scripts off, every clicked link does.
        const bool scriptsOff = !m_page.settings()->testAttribute(QWebSettings::JavascriptEnabled);
        const bool clicked = type == QWebPage::NavigationTypeLinkClicked
            && (scriptsOff || (!m_trustedLink.isEmpty() && QUrl(m_trustedLink) == url));
        // Cleared whether it matched or not, so that one report vouches for one navigation at
        // most.
        m_trustedLink.clear();
        if (!LinkDispatcher::dispatch({ &m_page, frame, address, clicked }))
            return false;
        // Only links the dispatcher left to the engine get here, so commands and unwrapped
        // addresses never open an extra page from this spot.
        if (frame && !frame->parentFrame() && window && opensInNewPage(*window, frame)) {
            // By setting, links of ordinary pages open a new page.
            const int policy = window->hookSettings(&m_page).linkOpenPolicy;
            // Policy 3 passes 1 and policy 2 passes 0; opensInNewPage() lets no other value
            // through.
            CWebView* made = window->dialogs().createWindow(policy == 3 ? 1 : 0, address);
            if (made && made->page()) {
                QWebFrame* target = made->page()->mainFrame();
                // Marked before the load is queued, so that the request is known as the browser's
                // own when it comes. The whole request is kept, headers included, and the current
                // page stays where it is even if no window was made.
                RequestRoles::instance().markOwnLoad(target, url);
                QPointer<QWebFrame> guarded(target);
                QTimer::singleShot(0, target, [guarded, request] {
                    if (guarded)
                        guarded->load(request);
                });
            }
            return false;
        }
        if (frame && window)
            NavigationSteps::titleNotice(*window, *frame, address, sameDocument);
    }
    // Leaving the error page: it never goes to the page cache.
    const FrameRecord* record = frame ? FrameRecords::instance().current(frame) : nullptr;
    // Frames inside the page and moves within the document do not leave the error page, so they do
    // not touch the cache.
    if (record && record->errorPage && !frame->parentFrame() && !sameDocument)
        holdPageCache();
    return true;
}

bool PageHooksVq::opensInNewPage(const CWebView& window, const QWebFrame* frame) const
{
    const int policy = window.hookSettings(&m_page).linkOpenPolicy;
    if (policy != 2 && policy != 3)
        return false;
    // Links on an error page stay in the same page whatever the policy.
    const FrameRecord* record = FrameRecords::instance().current(frame);
    return !(record && record->errorPage);
}

void PageHooksVq::holdPageCache()
{
    // This limit is shared by all pages of the process, so it must be put back; the flag tells
    // frameCommitted() that this page owes that.
    QWebSettings::setMaximumPagesInCache(0);
    m_pageCacheHeld = true;
}

void PageHooksVq::frameCommitted(QWebFrame* frame)
{
    if (frame != m_page.mainFrame())
        return;
    // Recorded on every commit, before the cache test can return, because the back and forward
    // steps measure their direction from it.
    m_committedIndex = m_page.history()->currentItemIndex();
    if (!m_pageCacheHeld)
        return;
    m_pageCacheHeld = false;
    QWebSettings::setMaximumPagesInCache(EngineCacheControlVq::instance().maximumPagesInCache());
}

bool PageHooksVq::takesOverFormPost(QWebFrame* frame, const QNetworkRequest& request, const QByteArray& body)
{
    CWebView* window = CWebView::windowForPage(&m_page);
    // Only the main frame of a navigation page qualifies; any other post is left to the engine.
    if (!window || !frame || frame->parentFrame() || !NavigationSteps::isNavigationPage(QString::fromLatin1(frame->url().toEncoded())))
        return false;
    // The navigation and sidebar pages post into a new page, whatever the
    // form's target; on a later turn, never inside the engine's request.
    QPointer<QWebFrame> guarded(frame);
    // Request and body are copied into the timer call, since they must outlive this one. The
    // window is a plain pointer and is checked for life before use.
    QTimer::singleShot(0, frame, [guarded, window, request, body] {
        if (!guarded || !CWebView::isLive(window))
            return;
        CWebView* made = window->dialogs().createWindow(0, request.url().toString());
        if (!made || !made->page())
            return;
        QWebFrame* target = made->page()->mainFrame();
        RequestRoles::instance().markOwnLoad(target, request.url());
        target->load(request, QNetworkAccessManager::PostOperation, body);
    });
    // Tells the engine to drop its post now, although the new page is made later and may still
    // fail to appear.
    return true;
}

void PageHooksVq::prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request)
{
    const CWebView* window = CWebView::windowForPage(&m_page);
    // A page without a window is treated as not using the proxy.
    RequestHeaders::apply(role, request, window && window->hookSettings(&m_page).proxyMode != 0);
}
