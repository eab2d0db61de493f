/*
 * Checks what happens to windows in the background: a deactivated window's animations pause, and
 * low memory unloads pages that load again once shown. The tests send numbered commands to
 * windows, steer time through the test clock and memory through a predicate, then read the effect
 * from isUnloaded() or the page's text. The fixture swaps process-wide objects (clock, thresholds,
 * figure source) in SetUp and puts them back in TearDown, so two of these tests cannot share a
 * process at the same moment.
 */
#include "tests/port/PortTestSupport.h"

#include "foundation/device/MemoryPressure.h"
#include "foundation/device/SystemMemory.h"
#include "platform/core/Clock.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

constexpr uint64_t kMiB = 1048576;

// Memory figures of the test's own: the resident size is high (memory low)
// while `low` answers true. Other engine code may read the figures too, so
// the answer depends on state, not on how often it is read.
class FakeFigures : public IMemoryFigureSource {
public:
    // The free pages stay fixed at 100000 of 4096 bytes, about 390 MiB, so only the resident size
    // ever moves the figures.
    bool vmStatistics(VmStatistics& out) override
    {
        out.pageSize = 4096;
        out.freePages = 100000;
        out.activePages = 100000;
        return true;
    }
    uint64_t residentBytes() override
    {
        // The predicate runs with this mutex held, and std::mutex is not recursive: a predicate
        // that called setLow() or residentBytes() would deadlock.
        std::lock_guard<std::mutex> lock(mutex);
        return (low && low()) ? 300 * kMiB : 50 * kMiB;
    }
    uint64_t physicalBytes() override { return 1024 * kMiB; }
    // An empty function means memory is fine again: residentBytes() then answers 50 MiB instead of
    // 300.
    void setLow(std::function<bool()> answer)
    {
        std::lock_guard<std::mutex> lock(mutex);
        low = std::move(answer);
    }
    std::mutex mutex;
    // The figures belong to the fixture and outlive the test body, so a predicate that captures
    // locals by reference must be replaced before they go.
    std::function<bool()> low;
};

class HiddenWindows : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        platform::Clock::useTestClock(1000.0, 0.0);
        // Saved before the replacement because the singleton outlives the fixture; TearDown hands
        // these limits back to later tests.
        m_thresholds = MemoryPressure::instance().thresholds();
        MemoryPressure::instance().setThresholds(MemoryThresholds {});
        SystemMemory::instance().setFigureSource(&figures);
    }
    void TearDown() override
    {
        // Cleared first so that memory reads as fine during the base class's teardown. The source
        // itself is detached only after that, but before the fixture, which owns it, is destroyed.
        figures.setLow({});
        PortTest::TearDown();
        SystemMemory::instance().setFigureSource(nullptr);
        MemoryPressure::instance().setThresholds(m_thresholds);
        platform::Clock::useRealClock();
    }
    // Reads the computed style because the animation is declared in a stylesheet, so the element's
    // inline style says nothing about its play state.
    QString animationState(CWebView* window)
    {
        QString state;
        onEngine([&] {
            const QWebElement element = window->page()->mainFrame()->findFirstElement(QStringLiteral("#spin"));
            state = element.styleProperty(QStringLiteral("animation-play-state"), QWebElement::ComputedStyle);
        });
        return state;
    }
    // A file page of its own, so that a reload loads it again.
    bool loadFile(CWebView* window, const char* name, const char* text)
    {
        const QString path = QString::fromStdString(m_pages.file(name));
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        file.write(QByteArray("<p>") + text + "</p>");
        // QFile buffers its writes, so the file must be closed before the engine reads it.
        file.close();
        bool finished = false;
        onEngine([&] {
            // The handler writes to a local of this call, so it is disconnected before returning;
            // a later reload of the same window would otherwise write to a dead variable. It
            // ignores the signal's argument, so a failed load counts as finished too.
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl::fromLocalFile(path));
            serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        return finished;
    }
    QString text(CWebView* window)
    {
        QString value;
        onEngine([&] { value = window->page()->mainFrame()->toPlainText().trimmed(); });
        return value;
    }
    // Activates at the test clock's current wall time, then (unless kept) hides.
    void activateAt(CWebView* window, double wallSeconds, bool keepActive = false)
    {
        // The clock moves by a difference, not to a time: going from 10 to 20 advances it by 10.
        // Calls therefore go in rising order of wallSeconds.
        platform::Clock::advance(wallSeconds - platform::Clock::now());
        send(window, 82, 1);
        if (!keepActive)
            send(window, 82, 0);
    }

    FakeFigures figures;
    // An unloaded window reads its file a second time when it is shown, so the pages must last as
    // long as the fixture.
    testsupport::TempDir m_pages;

private:
    MemoryThresholds m_thresholds;
};

} // namespace

TEST_F(HiddenWindows, AnimationsPauseFiveMinutesAfterDeactivationAndRunAgainAtOnce)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral(
        "<style>@keyframes spin { from { opacity: 0 } to { opacity: 1 } }"
        " #spin { animation: spin 1s infinite; }</style><div id=spin>x</div>")));
    send(window, 82, 1);
    settle();
    EXPECT_EQ(animationState(window), QStringLiteral("running"));

    send(window, 82, 0);
    // One second short of the 300 that pause the animation; settling first gives a pause that came
    // too early the chance to show.
    platform::Clock::advance(299);
    settle();
    EXPECT_EQ(animationState(window), QStringLiteral("running"));
    platform::Clock::advance(1);
    ASSERT_TRUE(pumpMainUntil([&] { return animationState(window) == QStringLiteral("paused"); }));

    // Activation resumes them without waiting for the clock.
    send(window, 82, 1);
    ASSERT_TRUE(pumpMainUntil([&] { return animationState(window) == QStringLiteral("running"); }));
}

TEST_F(HiddenWindows, LowMemoryUnloadsTheLeastRecentlyActivatedHiddenWindowFirst)
{
    CWebView* navi = open();
    ASSERT_TRUE(load(navi, QStringLiteral("<p>navi</p>"), QUrl(QStringLiteral("ext:lp:lp_navi"))));
    ASSERT_EQ(navi->currentURL(), QStringLiteral("ext:lp:lp_navi"));
    CWebView* first = open();
    CWebView* second = open();
    CWebView* third = open();
    CWebView* active = open();
    ASSERT_TRUE(loadFile(first, "first.html", "first"));
    ASSERT_TRUE(loadFile(second, "second.html", "second"));
    ASSERT_TRUE(loadFile(third, "third.html", "third"));
    ASSERT_TRUE(loadFile(active, "active.html", "active"));
    // The local page gets the oldest activation of all, 5 against 10 for the first file page, so
    // its survival below cannot be put down to its age.
    activateAt(navi, 5);
    activateAt(first, 10);
    activateAt(second, 20);
    activateAt(third, 30);
    activateAt(active, 40, true);
    EXPECT_EQ(first->activationTime(), 10);

    // Memory is low until one window goes: the oldest hidden one goes, the rest stay.
    figures.setLow([&] { return !first->isUnloaded() && !second->isUnloaded() && !third->isUnloaded(); });
    // Sent to no window in particular. Unloading the first window turns the predicate false, the
    // resident size drops from 300 to 50 MiB, and the pass has to stop there.
    send(nullptr, 111);
    EXPECT_TRUE(first->isUnloaded());
    EXPECT_FALSE(second->isUnloaded());
    EXPECT_FALSE(third->isUnloaded());
    EXPECT_EQ(text(first), QString());

    // Memory stays low: every other hidden window goes, once each, and the
    // command ends; the active window and the local page never go.
    figures.setLow([] { return true; });
    send(nullptr, 112);
    EXPECT_TRUE(second->isUnloaded());
    EXPECT_TRUE(third->isUnloaded());
    EXPECT_FALSE(active->isUnloaded());
    EXPECT_FALSE(navi->isUnloaded());
    EXPECT_EQ(text(navi), QStringLiteral("navi"));
    EXPECT_EQ(text(active), QStringLiteral("active"));

    // Shown again, an unloaded window loads its page again.
    figures.setLow({});
    // Connected before the show command, since the load may finish while that command is being
    // served and the wait below would miss it.
    bool reloaded = false;
    onEngine([&] {
        QObject::connect(first->page(), &QWebPage::loadFinished, [&](bool) { reloaded = true; });
    });
    send(first, 72, 1);
    EXPECT_FALSE(first->isUnloaded());
    onEngine([&] { serveEngineUntil([&] { return reloaded; }); });
    EXPECT_EQ(text(first), QStringLiteral("first"));
}

TEST_F(HiddenWindows, UnloadWhenMemoryIsLowSparesAFocusedTab)
{
    FakeWrapper focusedWrapper;
    focusedWrapper.setFocused(true);
    CWebView* focused = open(&focusedWrapper);
    CWebView* plain = open();
    ASSERT_TRUE(loadFile(focused, "focused.html", "focused"));
    ASSERT_TRUE(loadFile(plain, "plain.html", "plain"));
    // The rows run in order on the same two windows, and an unloaded window stays so: the plain
    // one must survive the first two rows to be unloaded by the last. The last two rows differ
    // only in the window, which leaves the focus as the deciding factor.
    const struct {
        CWebView* window;
        bool keep;
        bool low;
        bool unloaded;
    } rows[] = {
        { plain, true, true, false },  // kept by the caller
        { plain, false, false, false }, // memory is fine
        { focused, false, true, false },
        { plain, false, true, true },
    };
    for (const auto& row : rows) {
        // Copied so that the predicate owns its value and does not refer to the loop's row.
        const bool low = row.low;
        figures.setLow([low] { return low; });
        send(row.window, 90, row.keep);
        EXPECT_EQ(row.window->isUnloaded(), row.unloaded);
    }
    // Closed while its wrapper, a local of this test, still exists.
    close(focused);
}
