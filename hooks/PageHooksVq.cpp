#include "hooks/PageHooksVq.h"

#include "engine/page/FrameRecord.h"
#include "engine/page/PageScriptInjector.h"
#include "engine/page/WebPageVq.h"
#include "hooks/DocumentFlags.h"
#include "hooks/RequestHeaders.h"
#include "port/window/CWebView.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QWebFrame>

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
    QPointer<QWebFrame> guarded(frame);
    QObject::connect(frame, &QWebFrame::loadFinished, frame, [guarded] {
        if (guarded)
            DocumentFlags::applyLoadedMetas(guarded);
    });
}

} // namespace

PageHooksVq::PageHooksVq(WebPageVq& page)
    : m_page(page)
{
    followFrame(page.mainFrame());
    QObject::connect(&page, &QWebPage::frameCreated, &page, [](QWebFrame* frame) { followFrame(frame); });
    QObject::connect(page.scripts(), &PageScriptInjector::frameScriptsInstalled, &page, [](QWebFrame* frame) {
        const FrameRecord* record = FrameRecords::instance().current(frame);
        if (record && record->has(FrameRecord::ProxyExecJS))
            frame->evaluateJavaScript(QString::fromLatin1(kParsingGuard));
    });
}

bool PageHooksVq::acceptNavigationRequest(QWebFrame*, const QNetworkRequest&, QWebPage::NavigationType, NavigationOrigin)
{
    return true;
}

void PageHooksVq::prepareRequest(const RequestRoleInfo& role, QNetworkRequest& request)
{
    const CWebView* window = CWebView::windowForPage(&m_page);
    RequestHeaders::apply(role, request, window && window->hookSettings(&m_page).proxyMode != 0);
}
