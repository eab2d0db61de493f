#include "engine/page/FrameRecord.h"
#include "hooks/ScriptActionState.h"
#include "tests/proxy/ProxyTestSupport.h"

#include <QJsonArray>
#include <atomic>
#include <QWebElement>

namespace {

using namespace proxytest;

const char kPage[] = "/proxy/site/page.html";

// The page as the proxy marks a data-mode "0" page, with a control the
// user changed and a script handler that ran on it.
void markScripted(QWebFrame* frame)
{
    FrameRecord* record = FrameRecords::instance().current(frame);
    ASSERT_TRUE(record);
    record->dataMode = QStringLiteral("0");
    record->pageInfo = QStringLiteral("pi=7");
    frame->documentElement().evaluateJavaScript(QStringLiteral(
        "var s = document.createElement('select'); s.id = 's1';"
        "s.innerHTML = '<option>a</option><option>b</option>'; s.selectedIndex = 1;"
        "document.body.appendChild(s);"
        "var c = document.createElement('input'); c.type = 'checkbox'; c.id = 'c1'; document.body.appendChild(c);"));
    ScriptActionState* action = ScriptActionState::of(frame, true);
    action->flag = true;
    action->element = frame->findFirstElement(QStringLiteral("#s1"));
    action->eventType = QStringLiteral("change");
}

TEST_F(ProxyTest, AScriptedRequestSendsTheFormStateInsteadOfItsTarget)
{
    script(R"({"codec": "plain"})");
    ASSERT_TRUE(loadPage(at(kPage)));
    const size_t before = proxyRequests().size();
    onEngine([&] {
        QWebFrame* frame = window->page()->mainFrame();
        markScripted(frame);
        frame->evaluateJavaScript(QStringLiteral("new Image().src = '/proxy/site/green.png?scripted'; 0"));
        serveEngineUntil([&] { return proxyRequests().size() > before; });
    });
    const std::vector<ProxyRequest> requests = proxyRequests();
    ASSERT_GT(requests.size(), before);
    const ProxyRequest& scripted = requests[before];
    EXPECT_TRUE(scripted.has("0xa5"));
    EXPECT_EQ(scripted.text("0xa5"), QString()) << "the target is not sent";
    EXPECT_EQ(scripted.text("0xb3"), QStringLiteral("pi=7"));
    // Pairs as the peer read them from the bytes: [key, value] each.
    QStringList controls;
    for (const QJsonValue& pair : scripted.tags().value(QLatin1String("0x14")).toArray()) {
        const QJsonArray kv = pair.toArray();
        controls << kv.at(0).toString() + QLatin1Char('=') + kv.at(1).toString();
    }
    controls.sort();
    EXPECT_EQ(controls, (QStringList { QStringLiteral("c1=n"), QStringLiteral("s1=1") }));
    const QJsonArray action = scripted.tags().value(QLatin1String("0x15")).toArray();
    EXPECT_EQ(action, (QJsonArray { QStringLiteral("clientAction"), QStringLiteral("s1.click") }));
}

// A pair field's entries as "key=value"; the peer logs a field met once as
// its pair alone, one met more often as a list of pairs.
QStringList pairsOf(const ProxyRequest& request, const char* tag)
{
    QJsonArray pairs = request.tags().value(QLatin1String(tag)).toArray();
    if (!pairs.isEmpty() && pairs.at(0).isString())
        pairs = QJsonArray { pairs };
    QStringList out;
    for (const QJsonValue& pair : pairs) {
        const QJsonArray kv = pair.toArray();
        out << kv.at(0).toString() + QLatin1Char('=') + kv.at(1).toString();
    }
    out.sort();
    return out;
}

// The proxy marks the page data mode "0": a real click on a control whose
// handler loads a picture makes that request say what the user acted on, not
// where it goes; the one after it, made by no handler, sends its URL again.
TEST_F(ProxyTest, AClickOnAScriptedControlSendsTheActionInsteadOfTheTarget)
{
    script(R"({"codec": "plain", "headers": [["pageinfo", "pi=9"], ["vqm-data-mode", "0"]]})");
    ASSERT_TRUE(loadPage(at("/proxy/site/scripted.html")));
    ASSERT_EQ(title(), QStringLiteral("Scripted"));
    struct Case {
        const char* control; // its handler: an on… attribute, or addEventListener
        QPoint at;
    };
    for (const Case& c : { Case { "inline", QPoint(60, 70) }, Case { "added", QPoint(60, 140) } }) {
        SCOPED_TRACE(c.control);
        const size_t before = proxyRequests().size();
        std::atomic<bool> returned { false };
        porttest::clickWithoutWaiting(window, c.at, returned);
        ASSERT_TRUE(porttest::waitOnMain([&] { return returned.load(); }));
        onEngine([&] { serveEngineUntil([&] { return proxyRequests().size() > before; }); });
        const std::vector<ProxyRequest> requests = proxyRequests();
        ASSERT_EQ(requests.size(), before + 1);
        const ProxyRequest& acted = requests.back();
        EXPECT_TRUE(acted.has("0xa5"));
        EXPECT_EQ(acted.text("0xa5"), QString()) << "the target is not sent";
        EXPECT_EQ(acted.text("0xb3"), QStringLiteral("pi=9"));
        EXPECT_EQ(pairsOf(acted, "0x14"), QStringList { QStringLiteral("c1=check") });
        EXPECT_EQ(acted.tags().value(QLatin1String("0x15")).toArray(),
            (QJsonArray { QStringLiteral("clientAction"), QString::fromLatin1(c.control) + QStringLiteral(".click") }));
    }
    const size_t before = proxyRequests().size();
    onEngine([&] {
        window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("new Image().src = 'blue.png?after'; 0"));
        serveEngineUntil([&] { return proxyRequests().size() > before; });
    });
    const std::vector<ProxyRequest> requests = proxyRequests();
    ASSERT_EQ(requests.size(), before + 1);
    EXPECT_EQ(requests.back().text("0xa5"), at("/proxy/site/blue.png?after"));
    EXPECT_FALSE(requests.back().has("0x15"));
}

} // namespace
