/*
 * Supplies view tests with a fixture whose windows post to a recording wrapper and get their
 * waiting animations from a recording factory. Window state is changed through onEngine or queued
 * commands, and settle() lets the resulting posts arrive before a test reads them. The wrapper
 * copies what it needs under its own mutex and then passes the record to the base fake, so the
 * base's counts and ids stay usable beside the points and rectangles.
 */
#pragma once
#include "tests/port/PortTestSupport.h"

#include "foundation/thread/CoreThreadContext.h"
#include "foundation/thread/EngineEvents.h"
#include "platform/core/Clock.h"
#include "port/view/ChromeClientVq.h"
#include "port/view/FrameViewState.h"
#include "port/view/ViewCommands.h"
#include "port/view/WindowViewState.h"
#include "port/window/PictureImageOwnerVq.h"

#include <QPainter>

// Helpers of the frame view and input tests: a wrapper that keeps the points
// and rectangles the window posts, a waiting animation that records its
// stops, and windows with a page laid out at a width.
namespace viewtest {

using namespace porttest;

class RecordingWrapper : public FakeWrapper {
public:
    bool handle(ShellCommand* record) override
    {
        {
            // The lock ends with this inner block, so the base handler runs without m_mutex held.
            // The payload is copied here because nothing below reads the record once the base has
            // had it.
            std::lock_guard<std::mutex> lock(m_mutex);
            if (record->type == wcmd::Scrolled)
                points.push_back(static_cast<PointCell*>(record->payload)->point);
            // The command type alone decides the cast, and static_cast checks nothing, so a new
            // branch must name the cell type that its command really carries.
            if (record->type == wcmd::ZoomToRect)
                rects.push_back(static_cast<RectCell*>(record->payload)->rect);
            if (record->type == wcmd::RepaintRegion) {
                for (const QRect& r : static_cast<RectRegion*>(record->payload)->rects())
                    repainted += r;
            }
        }
        return FakeWrapper::handle(record);
    }
    std::vector<QPoint> scrolled() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return points;
    }
    std::vector<QRect> zoomRects() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return rects;
    }
    QRegion repaintedRegion() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return repainted;
    }
    void clearAll()
    {
        // clear() empties the base's record; on its own it would leave the points, rectangles and
        // region of earlier steps behind.
        clear();
        std::lock_guard<std::mutex> lock(m_mutex);
        points.clear();
        rects.clear();
        repainted = QRegion();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<QPoint> points;
    std::vector<QRect> rects;
    QRegion repainted;
};

struct AnimationLog {
    std::atomic<int> stops { 0 };
    std::atomic<int> starts { 0 };
};

class RecordingAnimation : public IPageWaitingAnimation {
public:
    // Keeps a reference, so the log must outlive the animation. RecordingFactory passes its own
    // member, which ties the animations to the factory's lifetime.
    explicit RecordingAnimation(AnimationLog& log)
        : m_log(log)
    {
    }
    void startAnimation() override { ++m_log.starts; }
    void stopAnimation(bool) override { ++m_log.stops; }
    bool isAnimating() const override { return false; }
    void draw(QPainter&) override { }
    void setStopOnPaint(bool stop) override { m_stop = stop; }
    bool stopOnPaint() const override { return m_stop; }

private:
    AnimationLog& m_log;
    bool m_stop = false;
};

class RecordingFactory : public FakeImageFactory {
public:
    std::unique_ptr<IPageWaitingAnimation> createWaitingAnimation(IPictureImageOwner&) override
    {
        return std::make_unique<RecordingAnimation>(animations);
    }
    AnimationLog animations;
};

class ViewTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        // The factory has to be in place before a test opens a window, since page creation is what
        // asks it for an animation.
        m_scope = std::make_unique<ScopedImageFactory>(&factory);
    }
    void TearDown() override
    {
        // The base tears down first, while the factory is still installed; the scope is dropped
        // after that.
        PortTest::TearDown();
        m_scope.reset();
        if (platform::Clock::isTestClock())
            platform::Clock::useRealClock();
    }

    // An active window with a 768 × 1024 view whose page lays out at the width.
    CWebView* openLaidOut(int layoutWidth = 768)
    {
        CWebView* window = open(&shell);
        send(window, 82, 1);
        onEngine([&] {
            window->view().setViewRect(QRect(0, 0, 768, 1024));
            window->view().setFrameAndZoom(QRect(0, 0, layoutWidth, 1024), 1.0f);
            // With this flag set, a plain page refuses setZoom, so it is turned off for the zoom
            // and input tests.
            window->view().setZoomingFlag(false);
        });
        settle();
        return window;
    }
    static QVariant eval(CWebView* window, const QString& script)
    {
        QVariant result;
        onEngine([&] { result = window->page()->mainFrame()->evaluateJavaScript(script); });
        return result;
    }
    static void touch(CWebView* window, int type, QPoint at, int flags = 0)
    {
        auto* record = new EngineEventRecord(type, EnginePoint { at.x(), at.y() }, 0, 1, flags);
        EngineCommandQueue::instance().post(command(window, 6, record));
        settle();
    }

    // Declared before m_scope and so destroyed after it, because the scope holds this object's
    // address.
    RecordingFactory factory;
    RecordingWrapper shell;

private:
    std::unique_ptr<ScopedImageFactory> m_scope;
};

} // namespace viewtest
