#pragma once
#include "foundation/thread/Timer.h"
#include "port/window/IPictureImageOwner.h"
#include "port/window/WebViewImage.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// The engine-side waiting indicator of a loading page. It is never shown
// here: starting and stopping do nothing, and drawing paints nothing.
// Engine thread only.
class PageWaitingAnimer : public IPageWaitingAnimation {
public:
    explicit PageWaitingAnimer(IPictureImageOwner* window);
    ~PageWaitingAnimer() override;

    void startAnimation() override { }
    void stopAnimation(bool) override { }
    bool isAnimating() const override { return m_timer->isActive() || m_shown; }
    void draw(QPainter& context) override;
    void setStopOnPaint(bool stop) override { m_stopOnPaint = stop; }
    bool stopOnPaint() const override { return m_stopOnPaint; }

    // The process-wide drawing settings (engine command 98): text, colour and font.
    static void setDrawingSettings(const QString& text, const QColor& color, const std::optional<QFont>& font);
    static bool hasWaitingFont();

private:
    void timerFired(Timer<PageWaitingAnimer>*) { ++m_phase; }

    int32_t m_phase = 0;
    IPictureImageOwner* m_window;
    std::unique_ptr<Timer<PageWaitingAnimer>> m_timer;
    bool m_shown = false;
    bool m_stopOnPaint = false;
};
