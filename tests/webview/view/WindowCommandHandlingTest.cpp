#include "tests/webview/view/TabViewTestSupport.h"

#include "webview/view/TileBackdropScrollView.h"

#include <QWebFrame>
#include <future>

using namespace tabtest;

namespace {

class WindowCommands : public TabViewTest {
protected:
    void SetUp() override
    {
        TabViewTest::SetUp();
        recordCommands({
            { 16, recordingEntry<int>("stop") },
            { 104, recordingEntry<MenuSizeRecord>("menuSize") },
        });
    }
    // Hands one record to the wrapper as the bridge would; answers handle().
    // A synchronous sender lends its payload; a posted record owns it.
    template<typename T>
    static bool deliver(WebViewWrapper* wrapper, int id, T* payload, bool synchronous = false)
    {
        std::unique_ptr<Payload> carried;
        if (payload)
            carried = synchronous ? Payload::borrow(*payload) : Payload::adopt(std::unique_ptr<T>(payload));
        return deliver(wrapper, id, std::move(carried), 0, synchronous);
    }
    static bool deliver(WebViewWrapper* wrapper, int id, std::nullptr_t, bool synchronous = false)
    {
        return deliver(wrapper, id, std::unique_ptr<Payload>(), 0, synchronous);
    }
    static bool deliverValue(WebViewWrapper* wrapper, int id, intptr_t value)
    {
        return deliver(wrapper, id, std::unique_ptr<Payload>(), value, false);
    }
    static bool deliver(WebViewWrapper* wrapper, int id, std::unique_ptr<Payload> payload, intptr_t value, bool synchronous)
    {
        auto* record = new ShellCommand;
        record->type = id;
        record->handler = wrapper;
        record->payload = std::move(payload);
        record->value = value;
        record->flags = synchronous ? ShellCommand::SenderKeepsRecord : 0;
        auto completion = std::make_shared<MainCommand>(record);
        const bool result = wrapper->handle(record);
        delete record;
        return result;
    }
};

} // namespace

// Synchronous ids keep record and payload with their sender: 6, 78, 79 and
// 101 always, 99 only while a tab view shows the dialog.
TEST_F(WindowCommands, SynchronousIdsLeaveTheRecordToTheSender)
{
    WebViewWrapperPool& pool = WebViewWrapperPool::instance(1);
    WebViewWrapper* pooled = pool.back();
    for (bool attached : { false, true }) {
        SCOPED_TRACE(attached ? "with a view" : "pooled");
        WebViewWrapper* wrapper = attached ? makeView()->wrapper() : pooled;
        NewWindowRequest request;
        IntCell menu;
        AddressQuery query;
        DialogRecord dialog;
        dialog.kind = 1;
        dialog.result = std::make_unique<DialogResult>();
        dialog.result->accepted = 1;
        EXPECT_FALSE(deliver(wrapper, wcmd::NewWindow, &request, true));
        EXPECT_FALSE(deliver(wrapper, wcmd::SelectionMenu, &menu, true));
        EXPECT_FALSE(deliver(wrapper, wcmd::CanHandleAddress, &query, true));
        EXPECT_FALSE(deliver(wrapper, wcmd::CreateMediaPlayer, nullptr, true));
        // A tab view shows the dialog and answers it later (the tab dialogs'
        // tests); a pooled wrapper leaves it to the sender untouched.
        if (!attached) {
            EXPECT_TRUE(deliver(wrapper, wcmd::ScriptDialog, &dialog, true));
            EXPECT_EQ(dialog.result->accepted, 1);
        }
    }
}

// Downloads: a stop first, then only what the tab may hand over.
TEST_F(WindowCommands, DownloadsStopTheLoadAndSkipEngineFormats)
{
    VqWebView* view = makeView();
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    struct Case {
        const char* url;
        const char* mime;
        const char* disposition;
        bool handedOver;
    } cases[] = {
        { "http://d.test/clip.VQS", "application/zip", "", false },
        { "http://d.test/film.FLV", "application/octet-stream", "", false },
        { "http://d.test/x", "video/VQS", "", false },
        { "http://d.test/x", "application/octet-stream", "attachment; filename=a.swf", false },
        { "", "application/zip", "", false },
        { "EXT:download", "application/zip", "", false },
        { "http://d.test/archive.zip", "application/Zip", "", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EngineLog::instance().clear();
        delegate.calls.clear();
        auto* record = new DownloadRecord;
        record->url = QString::fromLatin1(c.url);
        record->mimeType = QString::fromLatin1(c.mime);
        record->contentDisposition = QString::fromLatin1(c.disposition);
        EXPECT_TRUE(deliver(view->wrapper(), wcmd::Download, record));
        settle();
        EXPECT_EQ(EngineLog::instance().types(), std::vector<uint32_t> { 16 });
        EXPECT_EQ(delegate.calls.size(), c.handedOver ? 1u : 0u);
        if (c.handedOver)
            EXPECT_EQ(delegate.calls.front(), QStringLiteral("download http://d.test/archive.zip application/Zip"));
    }
}

TEST_F(WindowCommands, ProgressMarkersAndKinds)
{
    VqWebView* view = makeView();
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    RecordingShellServices& services = WebViewShellServices::recorder();

    auto progress = [](int kind, const char* text) {
        auto* record = new ProgressRecord;
        record->kind = kind;
        record->text = QString::fromLatin1(text);
        record->fraction = 0.5f;
        return record;
    };
    // Reading ahead finished: statistics only.
    services.clear();
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::Progress, progress(1, "preReadDone")));
    EXPECT_TRUE(delegate.calls.isEmpty());
    ASSERT_EQ(services.calls().size(), 2);
    EXPECT_TRUE(services.calls()[0].startsWith(QLatin1String("visited ")));
    EXPECT_TRUE(services.calls()[0].endsWith(QLatin1String(" 1")));

    // Kind 4 only refreshes the indicator.
    services.clear();
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::Progress, progress(4, "")));
    EXPECT_TRUE(delegate.calls.isEmpty());
    EXPECT_EQ(services.calls(), QStringList { QStringLiteral("networkIndicator 0") });

    services.clear();
    deliver(view->wrapper(), wcmd::Progress, progress(1, ""));
    EXPECT_TRUE(view->isLoading());
    EXPECT_TRUE(services.calls().contains(QStringLiteral("networkIndicator 1")));
    deliver(view->wrapper(), wcmd::Progress, progress(2, ""));
    deliver(view->wrapper(), wcmd::Progress, progress(3, ""));
    EXPECT_FALSE(view->isLoading());
    const QStringList expected { QStringLiteral("start"), QStringLiteral("progress 0.5"), QStringLiteral("finish") };
    EXPECT_EQ(delegate.calls, expected);
    EXPECT_EQ(services.calls().last(), QStringLiteral("networkIndicator 0"));

    // A resource's progress (an upload's kinds 1 to 3) leaves the page's
    // load state as it is, loading or not.
    for (bool loading : { false, true }) {
        SCOPED_TRACE(loading);
        if (loading)
            deliver(view->wrapper(), wcmd::Progress, progress(1, ""));
        delegate.calls.clear();
        for (int kind : { 1, 2, 3 }) {
            ProgressRecord* record = progress(kind, "");
            record->isResourceProgress = 1;
            deliver(view->wrapper(), wcmd::Progress, record);
        }
        EXPECT_EQ(view->isLoading(), loading);
        EXPECT_TRUE(delegate.calls.isEmpty()) << delegate.calls.join(" | ").toStdString();
    }
    // The page's own finish still ends its load.
    deliver(view->wrapper(), wcmd::Progress, progress(3, ""));
    EXPECT_FALSE(view->isLoading());
}

// Titles reach the delegate once, loading or not; an empty title is nothing;
// an address alone comes with an empty title.
TEST_F(WindowCommands, TitlesReachTheDelegateOnce)
{
    VqWebView* view = makeView();
    RecordingDelegate delegate;
    view->setDelegate(&delegate);
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::TitleAndAddress, new TitleRecord { QString(), QStringLiteral("a.test") }));
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::TitleAndAddress, new TitleRecord { QStringLiteral("Late"), QStringLiteral("a.test") }));
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::CurrentAddress, new StringPair { QStringLiteral("b.test"), QString() }));
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::CurrentAddress, new StringPair { QString(), QString() }));
    const QStringList expected { QStringLiteral("title Late a.test"), QStringLiteral("title  b.test") };
    EXPECT_EQ(delegate.calls, expected);
    EXPECT_EQ(view->title(), QStringLiteral(""));
}

TEST_F(WindowCommands, NavigationResultZoomAndMenuSize)
{
    VqWebView* view = makeView();
    RecordingShellServices& services = WebViewShellServices::recorder();
    services.setNaviSlot(4);

    // 82: only 2 opens the editor (nothing observable for 1).
    EXPECT_TRUE(deliverValue(view->wrapper(), wcmd::MyNaviResult, 1));
    EXPECT_TRUE(deliverValue(view->wrapper(), wcmd::MyNaviResult, 2));

    // 88: the window's zoom applies when the page is not a new one.
    view->willGoBackOrForward();
    CWebView* window = view->coreWebView();
    porttest::onEngine([&] { window->view().setZoom(0.0f, false); });
    const double before = view->zoomScroll().getCurrentScale();
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::ViewportScalesChanged, nullptr));
    EXPECT_EQ(view->zoomScroll().getCurrentScale(), before); // 0 and 0: nothing

    // 76: the menu's size goes back as command 104, not after the window is gone.
    services.setMenuSize(ui::Size(220, 44));
    settle();
    EngineLog::instance().clear();
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::FreeCopyMenuSizeWanted, nullptr));
    settle();
    EXPECT_EQ(EngineLog::instance().types(), std::vector<uint32_t> { 104 });
    services.setMenuSize(ui::Size());
}

TEST_F(WindowCommands, MenuSizeAfterTheWindowIsGoneSendsNothing)
{
    VqWebView* view = makeView();
    auto* close = porttest::command(view->coreWebView(), 4);
    close->sync = 1;
    EngineCommandQueue::instance().sendSyncCritical(close);
    EngineLog::instance().clear();
    WebViewShellServices::recorder().setMenuSize(ui::Size(220, 44));
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::FreeCopyMenuSizeWanted, nullptr));
    settle();
    EXPECT_TRUE(EngineLog::instance().sent().empty());
    WebViewShellServices::recorder().setMenuSize(ui::Size());
}

// A wrapper in the pool frees what it is posted and answers at once.
TEST_F(WindowCommands, APooledWrapperFreesWhatItIsPosted)
{
    WebViewWrapperPool& pool = WebViewWrapperPool::instance(1);
    WebViewWrapper* pooled = pool.back();
    EXPECT_TRUE(deliver(pooled, wcmd::TitleAndAddress, new TitleRecord { QStringLiteral("t"), QStringLiteral("u") }));
    EXPECT_TRUE(deliver(pooled, wcmd::RepaintRegion, new RectRegion));
    EXPECT_TRUE(deliver(pooled, wcmd::Progress, new ProgressRecord));
}

// The wait for a content-size answer serves the main loop. A later notice
// handled meanwhile asks later and gets the newer size: the first notice's
// older answer must not undo it when its wait ends.
TEST_F(WindowCommands, AnOlderContentSizeAnswerDoesNotUndoANewerOne)
{
    VqWebView* view = makeView();
    CWebView* window = view->coreWebView();
    const auto pageHeight = [window](int height) {
        porttest::onEngine([window, height] {
            window->page()->mainFrame()->evaluateJavaScript(
                QStringLiteral("document.body.style.height = '%1px'; document.body.offsetHeight;").arg(height));
        });
    };
    pageHeight(100);
    settle();

    // The engine is busy when the first notice asks; the main loop's next
    // call lets it go, makes the page tall and delivers the second notice.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    WebCoreWorkerThread::globalWebCoreThread()->performOnThread([released] { released.wait(); });
    platform::RunLoop::main().post([&] {
        release.set_value();
        pageHeight(5000);
        deliver(view->wrapper(), wcmd::ContentSizeChanged, nullptr);
    });
    deliver(view->wrapper(), wcmd::ContentSizeChanged, nullptr);
    EXPECT_GT(view->scrollView()->contentSize().height(), 2000);
}

// A page-shown notice handled late (a busy main thread) finds the engine on
// the next page already: the visit is counted for the page the notice names,
// since the next page's own notice counts that one.
TEST_F(WindowCommands, APageShownNoticeCountsThePageItWasRaisedFor)
{
    VqWebView* view = makeView();
    ASSERT_TRUE(load(view->coreWebView(), QStringLiteral("<p>next</p>"), QUrl(QStringLiteral("http://next.test/"))));
    settle();
    RecordingShellServices& services = WebViewShellServices::recorder();
    services.clear();
    EXPECT_TRUE(deliver(view->wrapper(), wcmd::PageShown, new StringCell { QStringLiteral("http://shown.test/page") }));
    ASSERT_FALSE(services.calls().isEmpty());
    EXPECT_EQ(services.calls()[0].toStdString(), "visited http://shown.test/page 0 0");
}
