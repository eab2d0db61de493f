/*
 * Lets a test see both ends of a tab view without the real engine handlers. Entries from
 * recordingEntry go through recordCommands into the port's command table; a command sent
 * afterwards lands in recordCommand, which copies its payload into the shared EngineLog. DrawSpy
 * does the same for the tiles' paints and RecordingDelegate for the calls to the tab's delegate.
 * TabViewTest ties these together: it clears the shared state, makes the views, and puts the table
 * back at the end. A test calls settle() before it reads a log, so that posted work has run.
 */
#pragma once
#include "tests/port/PortTestSupport.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/thread/EngineEvents.h"
#include "platform/core/Clock.h"
#include "platform/ui/GraphicsContext.h"
#include "platform/ui/UserDefaults.h"
#include "webview/picture/WebViewPictureFactory.h"
#include "webview/view/TabDialogs.h"
#include "webview/view/TabInput.h"
#include "webview/view/TabMenus.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/VqWebView.h"
#include "webview/view/VqWebViewDelegate.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapper.h"
#include "webview/view/WebViewWrapperPool.h"
#include "webview/view/WrapperRecords.h"

#include <gtest/gtest.h>

#include <map>
#include <mutex>
#include <vector>

// Helpers of the tab view tests: a data root with the engine thread, the
// port's commands and the shell's picture image; a small wrapper pool; and
// stand-ins for engine commands that record what reached the engine thread.
namespace tabtest {

// One engine command as the engine thread received it.
struct Sent {
    uint32_t type;
    intptr_t value;     // the payload word of value commands
    // Stays -1 for types where recordCommand has no operation to copy, such as 11.
    int op = -1;        // 105: the operation; 5: the key kind
    int code = 0;       // 5: key code; 6: click count
    QString text;       // 11: the address; 105: the url; 34: the text
    QPoint point;       // 6: the event's point
};

// Process-wide log, written on the engine thread and read by the test's thread, hence the mutex
// around m_sent. It outlives a single test, so SetUp empties it.
class EngineLog {
public:
    static EngineLog& instance()
    {
        static EngineLog log;
        return log;
    }
    void add(const Sent& sent)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.push_back(sent);
    }
    // Returns a copy, so a caller can walk the list while the engine thread keeps adding to it.
    std::vector<Sent> sent()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_sent;
    }
    std::vector<uint32_t> types()
    {
        std::vector<uint32_t> out;
        for (const Sent& s : sent())
            out.push_back(s.type);
        return out;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_sent.clear();
    }
    // Fills the cells of command 13 (null entries stay unset).
    std::vector<std::optional<QString>> properties;

private:
    std::mutex m_mutex;
    std::vector<Sent> m_sent;
};

// Each case casts the payload by command type alone, so a type registered with this recorder must
// carry the payload its case expects. Types without a case log just the type and the payload word.
// The sender always gets 1 back.
inline int recordCommand(EngineCommand& command)
{
    Sent sent { command.type, valueOfPayload(command.payload) };
    switch (command.type) {
    case 5: {
        auto* key = static_cast<EngineKeyEvent*>(command.payload);
        sent.op = key->type;
        sent.code = key->keyCode;
        break;
    }
    case 6: {
        auto* event = static_cast<EngineEventRecord*>(command.payload);
        sent.op = event->type;
        sent.code = event->tapCount;
        sent.point = QPoint(event->position.x, event->position.y);
        break;
    }
    case 11:
        // Copied by value, so the log entry does not depend on the payload living on.
        sent.text = *static_cast<QString*>(command.payload);
        break;
    case 13: {
        auto* record = static_cast<PagePropertiesRecord*>(command.payload);
        const auto& fill = EngineLog::instance().properties;
        // Stops at the end of the list or after five cells, whichever comes first: a list of two
        // whose second entry is null sets cell 0 only.
        for (size_t i = 0; i < fill.size() && i < 5; ++i) {
            if (fill[i])
                record->cells[i] = new StringCell { *fill[i] };
        }
        break;
    }
    case 105: {
        auto* record = static_cast<MyNaviRecord*>(command.payload);
        sent.op = record->op;
        sent.text = record->url;
        if (record->result)
            *record->result = 1;
        break;
    }
    default:
        break;
    }
    EngineLog::instance().add(sent);
    return 1;
}

template<typename T>
const EngineCommandEntry* recordingEntry(const char* name, PayloadRule rule)
{
    // Function statics give entries that stay valid until the program ends, as the command table
    // holds plain pointers to them. They are built on the first call for a given T, with that
    // call's name. T matters only here, for the deleter; the other two entries have none.
    static const EngineCommandEntry freed { name, false, false, PayloadRule::Freed, recordCommand, deletePayload<T> };
    static const EngineCommandEntry value { name, false, false, PayloadRule::Value, recordCommand, nullptr };
    static const EngineCommandEntry sender { name, false, false, PayloadRule::Sender, recordCommand, nullptr };
    return rule == PayloadRule::Freed ? &freed : rule == PayloadRule::Sender ? &sender : &value;
}

// Forwards the layer's draws to the tab's own painter and remembers each clip.
class DrawSpy : public WebContentDrawDelegate {
public:
    // The inner painter is not owned and must outlive the spy.
    explicit DrawSpy(WebContentDrawDelegate* inner) : m_inner(inner) { }
    void drawLayer(TiledPageLayer& layer, ui::GraphicsContext& context) override
    {
        // Noted before forwarding, so the clip is the one the layer handed over, whatever the
        // painter then does to the context. The lock is released again before painting starts.
        note(context);
        m_inner->drawLayer(layer, context);
    }
    void drawLayerInContextArray(TiledPageLayer& layer, const std::vector<ui::GraphicsContext*>& contexts) override
    {
        // One clip per context, in the array's order, though the painter is called once.
        for (ui::GraphicsContext* context : contexts)
            note(*context);
        m_inner->drawLayerInContextArray(layer, contexts);
    }
    bool paintsWholeClip() const override { return true; }
    std::vector<QRectF> clips()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_clips;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clips.clear();
    }

private:
    void note(ui::GraphicsContext& context)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_clips.push_back(context.clipBoundingBox());
    }
    WebContentDrawDelegate* m_inner;
    std::mutex m_mutex;
    std::vector<QRectF> m_clips;
};

// A tab view's delegate that records what it was told.
class RecordingDelegate : public VqWebViewDelegate {
public:
    void setTitleAndURL(const QString& title, const QString& url) override { calls.push_back("title " + title + " " + url); }
    void webViewDidStartLoad(VqWebView&) override { calls.push_back("start"); }
    void webViewDidFinishLoad(VqWebView&) override { calls.push_back("finish"); }
    void webViewDidLoadingProcessChange(VqWebView&, float percent) override { calls.push_back(QStringLiteral("progress %1").arg(percent)); }
    void onDownloadStart(const QString& url, const QString& mime, int64_t, const QString&, bool, const QString&, const QString&,
                         const QString&) override
    {
        calls.push_back("download " + url + " " + mime);
    }
    VqWebView* createWindow(VqWebView&, int, const QString& url) override
    {
        calls.push_back("createWindow " + url);
        // Without a handler the request is still logged, and the answer is a null view.
        return onCreateWindow ? onCreateWindow(url) : nullptr;
    }
    std::function<VqWebView*(const QString&)> onCreateWindow;
    QStringList calls;
};

class TabViewTest : public porttest::PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // Read before the registration below, so that TearDown can hand back the factory that was
        // there before.
        m_previousFactory = WebViewImageFactory::factory();
        WebViewPictureFactory::registerWithPort();
        WebViewShellServices::recorder().clear();
        ui::UserDefaults::standard().setBool(false, QStringLiteral("NoFootmark"));
        EngineLog::instance().clear();
        EngineLog::instance().properties.clear();
    }
    void TearDown() override
    {
        // The views go while the recorders are still registered, so what they send on the way out
        // is recorded. The pool goes after the table is restored.
        views.clear();
        for (auto& [type, entry] : m_replaced)
            registerPortCommand(type, entry);
        m_replaced.clear();
        WebViewWrapperPool::destroyInstance();
        // Qualified because this class's own settle() hides the base's.
        porttest::PortTest::settle();
        CSettingManager::destroyInstance();
        PortTest::TearDown();
        WebViewImageFactory::setFactory(m_previousFactory);
    }

    // Replaces the engine side of these commands by the recorder.
    void recordCommands(std::initializer_list<std::pair<uint32_t, const EngineCommandEntry*>> entries)
    {
        for (const auto& [type, entry] : entries) {
            const EngineCommandEntry* previous = registerPortCommand(type, entry);
            // Only the first replacement is remembered. If type 11 goes from A to R1 and then to
            // R2, the second call returns R1, but the map keeps A and TearDown restores A.
            if (!m_replaced.count(type))
                m_replaced[type] = previous;
        }
    }

    // A tab view of 768 × 1024 (a pool of `pool` wrappers made first).
    VqWebView* makeView(ui::Rect frame = ui::Rect(0, 0, 768, 1024), int pool = 1)
    {
        // Comes before create() so that the pool already has the requested size when the view is
        // made.
        WebViewWrapperPool::instance(pool);
        views.push_back(VqWebView::create(frame));
        settle();
        // The view stays owned by `views`; the plain pointer holds until its entry there is
        // dropped, at the latest in TearDown.
        return views.back().get();
    }

    // Serves both threads until everything posted so far has run.
    static void settle()
    {
        // Work on one thread can post to the other, so a single pass is not enough. A main-loop
        // task that posts to the engine in round one has its job run in round two, and the reply
        // is served in that same round. Chains longer than three rounds need another call.
        for (int i = 0; i < 3; ++i) {
            porttest::onEngine([] { });
            while (platform::RunLoop::main().serveOnce()) { }
        }
    }

    std::vector<ui::RefPtr<VqWebView>> views;

private:
    IWebViewImageFactory* m_previousFactory = nullptr;
    // Command type to the entry that stood there before the test's first replacement.
    std::map<uint32_t, const EngineCommandEntry*> m_replaced;
};

} // namespace tabtest
