/*
 * Sends numbered commands to a window on the engine and checks what they change in the page, in
 * the window's page features and in the records that reach the shell. Commands go out in two ways:
 * sendRecord lends a record and waits, so the answer can be read from it at once, while posted
 * commands return immediately and need settle or waitOnMain before a check. Fakes stand in for the
 * context-menu view and the navigation page's model, and both are taken out again before they are
 * destroyed.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "foundation/thread/CoreThreadContext.h"
#include "port/pagefeatures/FeatureCommands.h"
#include "port/pagefeatures/INavigationPageModel.h"
#include "engine/page/VisitedLinks.h"
#include "tests/port/PortTestSupport.h"

#include <QBuffer>
#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

// A synchronous engine command whose record the sender keeps.
template<typename T>
void sendRecord(CWebView* window, uint32_t type, T& record)
{
    // The record is only lent, so it can live on the caller's stack: sendSync returns after the
    // command has run. A failure here leaves this helper but not the test that called it.
    ASSERT_TRUE(EngineCommandQueue::instance().sendSync(lendCommand(window, type, record)));
}

void postText(CWebView* window, uint32_t type, const QString& text)
{
    // The text goes into a heap cell because post() returns before the engine has read it. The
    // command takes it along, and nothing here frees it.
    EngineCommandQueue::instance().post(command(window, type, new StringCell { text }));
}

// Joins the texts in order of arrival, so one comparison checks content, count and order.
QString texts(const FakeWrapper& wrapper, int id)
{
    QStringList out;
    for (const Received& r : wrapper.received()) {
        if (r.id == id)
            out << r.text;
    }
    return out.join(QLatin1Char('|'));
}

QString pngOf(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    // A new QImage has undefined pixels until it is filled.
    image.fill(Qt::blue);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(bytes.toBase64());
}

// The context-menu view: keeps the address and picture size of each step.
class StepRecorder : public IThreadCmdHandler {
public:
    // Becomes a handler on the shell thread before it is named as the view. The destructor goes
    // the other way round, so no step is sent to a view that is no longer registered.
    StepRecorder()
    {
        ShellThread::instance().registerHandler(this);
        CoreThreadContext::instance().setContextMenuView(this);
    }
    ~StepRecorder() override
    {
        CoreThreadContext::instance().setContextMenuView(nullptr);
        ShellThread::instance().unregisterHandler(this);
    }
    bool handle(ShellCommand* record) override
    {
        if (record->type == wcmd::ImageViewerStep) {
            auto* step = record->payloadAs<ImageStepRecord>();
            std::lock_guard<std::mutex> lock(mutex);
            // A picture's data address is replaced by its size, such as "21x21", which makes the
            // expected list readable. Other texts, like "First" and "Last", are kept as they are.
            steps.push_back(step->url.left(5) == QLatin1String("data:") ? QStringLiteral("%1x%2").arg(sizeOf(step->url).width()).arg(sizeOf(step->url).height()) : step->url);
            pictures.push_back(step->image.size());
        }
        return true;
    }
    static QSize sizeOf(const QString& dataUrl)
    {
        QImage image;
        image.loadFromData(QByteArray::fromBase64(dataUrl.mid(dataUrl.indexOf(QLatin1Char(',')) + 1).toLatin1()));
        return image.size();
    }
    // Guards both vectors, which the handler fills while the test polls them.
    std::mutex mutex;
    std::vector<QString> steps;
    std::vector<QSize> pictures;
};

class NavigationModel : public INavigationPageModel {
public:
    void lock(int) override { }
    void unlock(int) override { }
    int modify(int, const QString&, const QString&) override { return 0; }
    void remove(int) override { }
    // Takes entries below index 9 and answers 0; from 9 on it answers -1 and keeps nothing.
    int add(int index, const QString& url, const QString&, bool) override
    {
        if (index >= 9)
            return -1; // full
        added << url;
        return 0;
    }
    void clearHistory() override { }
    QStringList added;
};

class PageFeatures : public PortTest { };

} // namespace

TEST_F(PageFeatures, FindMarksEveryMatchAndSelectsOnlyWhenAsked)
{
    // The page reads "cat Cat dog cat": three matches without regard to case, two with it. A limit
    // of 0 means no limit, while 2 stops the count at two.
    struct Case {
        uint8_t caseSensitive, selectFirst, limit;
        int count;
        const char* selected;
    } cases[] = {
        { 0, 0, 0, 3, "" },
        { 1, 0, 0, 2, "" },
        { 0, 1, 0, 3, "cat" },
        { 0, 0, 2, 2, "" },
    };
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>cat Cat dog cat</p>")));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.caseSensitive) << int(c.selectFirst) << int(c.limit));
        // A selection left by an earlier case would otherwise be taken for one made by this
        // search.
        evaluate(window, QStringLiteral("window.getSelection().removeAllRanges()"));
        // The count starts at -1, so a command that never wrote it fails every case.
        FindRequest request { QStringLiteral("cat"), c.caseSensitive, 0, c.selectFirst, c.limit, -1 };
        sendRecord(window, 62, request);
        EXPECT_EQ(request.matchCount, c.count);
        EXPECT_EQ(window->pageFeatures().findMatchCount(), c.count);
        EXPECT_EQ(evaluate(window, QStringLiteral("String(window.getSelection())")).trimmed().toLower(), QString::fromLatin1(c.selected));
    }
    send(window, 63);
    EXPECT_EQ(window->pageFeatures().findMatchCount(), 0);
}

TEST_F(PageFeatures, NavigationPageAddReportsTheModelsAnswer)
{
    NavigationModel model;
    INavigationPageModel* previous = INavigationPageModel::setModel(&model);
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p>x</p>")));
    for (int index : { 9, 2 }) {
        SCOPED_TRACE(index);
        wrapper.clear();
        // Starts at 0, which is neither of the expected answers. The model's 0 for success comes
        // back as 1 and its -1 for full stays -1, while the shell's record carries 1 or 0.
        int8_t result = 0;
        NaviRequest request { 4, index, QStringLiteral("T"), QStringLiteral("http://n.test/"), &result, 0 };
        sendRecord(window, 105, request);
        settle();
        const bool full = index == 9;
        EXPECT_EQ(result, full ? -1 : 1);
        ASSERT_EQ(wrapper.count(wcmd::MyNaviResult), 1);
        for (const Received& r : wrapper.received()) {
            if (r.id == wcmd::MyNaviResult)
                EXPECT_EQ(r.value, full ? 0 : 1);
        }
    }
    EXPECT_EQ(model.added, QStringList { QStringLiteral("http://n.test/") });
    // This request has no result pointer; its address is kept by the window as pending instead of
    // going to the model.
    NaviRequest pending { 7, 0, QString(), QStringLiteral("http://p.test/"), nullptr, 0 };
    sendRecord(window, 105, pending);
    EXPECT_EQ(window->pageFeatures().pendingMyNaviUrl(), QStringLiteral("http://p.test/"));
    // The model is a local, so the earlier one must be back before it goes out of scope.
    INavigationPageModel::setModel(previous);
}

TEST_F(PageFeatures, ImageSteppingSkipsSmallImagesAndCrossesIntoFrames)
{
    StepRecorder view;
    CWebView* window = open();
    const QString frame = QStringLiteral("<img src='%1'>").arg(pngOf(25, 25));
    // The pictures lie on both sides of the limit: 20x21 is skipped for its width, while 21x21 is
    // the smallest that counts. The last one is inside a frame.
    ASSERT_TRUE(load(window, QStringLiteral("<img src='%1'><img src='%2'><img src='%3'><iframe srcdoc=\"%4\"></iframe>")
                                 .arg(pngOf(20, 21), pngOf(21, 21), pngOf(30, 30), frame)));
    // The frame's document can arrive after the page's own load has ended, and stepping before
    // that would not find its picture.
    onEngine([&] {
        serveEngineUntil([&] {
            QWebFrame* main = window->page()->mainFrame();
            return !main->childFrames().isEmpty() && !main->childFrames()[0]->findFirstElement(QStringLiteral("img")).isNull();
        });
    });
    // Four steps forward give 21x21, 30x30, 25x25 and "Last". "Last" does not move the position,
    // so the three steps back start from 25x25 and give 30x30, 21x21 and "First".
    for (int i = 0; i < 4; ++i)
        post(window, 100);
    for (int i = 0; i < 3; ++i)
        post(window, 101);
    settle();
    ASSERT_TRUE(waitOnMain([&] { std::lock_guard<std::mutex> lock(view.mutex); return view.steps.size() == 7; }));
    const std::vector<QString> expected { "21x21", "30x30", "25x25", "Last", "30x30", "21x21", "First" };
    EXPECT_EQ(view.steps, expected);
    EXPECT_EQ(view.pictures[0], QSize(21, 21));
    EXPECT_TRUE(view.pictures[3].isEmpty());
}

TEST_F(PageFeatures, SelectionAndAddressCommands)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<p id=p style='white-space:pre'>a\tb</p><a id=l href='/next'>go on</a>")));
    auto selectParagraph = [&] { evaluate(window, QStringLiteral("var r = document.createRange(); r.selectNodeContents(document.getElementById('p'));"
                                                                 "window.getSelection().removeAllRanges(); window.getSelection().addRange(r);")); };
    selectParagraph();
    post(window, 51);
    selectParagraph();
    post(window, 52);
    // The selection is removed and the link focused, so that the next commands act on the link.
    evaluate(window, QStringLiteral("window.getSelection().removeAllRanges(); document.getElementById('l').focus()"));
    post(window, 53);
    post(window, 54);
    post(window, 55);
    settle();
    // The search text turns the tab into a blank, while the copied selection keeps it. The copies
    // follow in order: selection, link address, link text, page address.
    EXPECT_EQ(texts(wrapper, wcmd::SearchWithText), QStringLiteral("a b"));
    EXPECT_EQ(texts(wrapper, wcmd::CopyToPasteboard),
        QStringLiteral("a\tb|http://test.invalid/next|go on|http://test.invalid/"));

    // The navigation page's own address is never copied.
    CWebView* navi = open();
    ASSERT_TRUE(load(navi, QStringLiteral("<p>n</p>"), QUrl(QStringLiteral("ext:lp:lp_navi"))));
    wrapper.clear();
    post(navi, 55);
    settle();
    EXPECT_EQ(wrapper.count(wcmd::CopyToPasteboard), 0);
}

TEST_F(PageFeatures, LinkClicksFromTheShellMarkVisitedLinks)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<a href='/a'>a</a>")));
    VisitedLinks& links = VisitedLinks::instance();
    // The visited links are shared by the whole process, so entries from earlier tests are removed
    // first.
    links.clear();
    // None of these leads to another page: two run script, whatever the case of the scheme, and
    // one only jumps within the current page.
    for (const char* address : { "javascript:void(0)", "JAVASCRIPT:x()", "http://test.invalid/#top" })
        postText(window, 86, QString::fromLatin1(address));
    settle();
    EXPECT_FALSE(links.historyContains(QStringLiteral("http://test.invalid/")));
    EXPECT_FALSE(links.historyContains(QStringLiteral("javascript:void(0)")));
    postText(window, 86, QStringLiteral("/a"));
    settle();
    // "/a" is resolved against the page's address before it is stored, and a second entry with
    // ".click" is stored beside it.
    EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/a")));
    EXPECT_TRUE(links.historyContains(QStringLiteral("http://test.invalid/a.click")));
}

TEST_F(PageFeatures, AdMarkupRunsNoScript)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<body><p>page</p></body>")));
    // Tries several ways to run script: an event attribute, a script element, and a link whose
    // scheme has a leading blank and mixed case. The frame must go too.
    postText(window, 85, QStringLiteral("<img id=i src='data:,broken' onerror='window.ran=1'><script>window.ran=2</script>"
                                        "<a id=j href=' JavaScript:window.ran=3'>x</a><iframe src='about:blank'></iframe><b>ad</b>"));
    settle();
    onEngine([&] {
        // Once the broken picture counts as complete, its error handler would have had its chance
        // to run.
        serveEngineUntil([&] { return window->page()->mainFrame()->evaluateJavaScript(QStringLiteral("document.getElementById('i').complete")).toBool(); });
    });
    evaluate(window, QStringLiteral("document.getElementById('j').click()"));
    EXPECT_EQ(evaluate(window, QStringLiteral("String(window.ran)")), QStringLiteral("undefined"));
    // The harmless parts stay: the picture loses its onerror, the link loses its href but keeps
    // its text, and the script and the frame are gone.
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('vq_ad').innerHTML")),
        QStringLiteral("<img id=\"i\" src=\"data:,broken\"><a id=\"j\">x</a><b>ad</b>"));
    // A second ad replaces the first in the same element.
    postText(window, 85, QStringLiteral("<i>two</i>"));
    settle();
    EXPECT_EQ(evaluate(window, QStringLiteral("document.querySelectorAll('#vq_ad').length + ':' + document.getElementById('vq_ad').innerHTML")),
        QStringLiteral("1:<i>two</i>"));
}
