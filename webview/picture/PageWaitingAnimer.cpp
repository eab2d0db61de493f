/*
 * Paints a waiting text centred in the painter's window while the animer is shown. Text, colour
 * and font are shared by all animers, so one call to setDrawingSettings affects every later draw.
 */
#include "webview/picture/PageWaitingAnimer.h"

#include <QPainter>

namespace {

struct DrawingSettings {
    QString text;
    QColor color { Qt::black };
    std::optional<QFont> font;
};

// Engine thread only, like every use of the animer.
DrawingSettings& drawingSettings()
{
    static DrawingSettings* settings = new DrawingSettings;
    return *settings;
}

} // namespace

PageWaitingAnimer::PageWaitingAnimer(IPictureImageOwner* window)
    : m_window(window)
    , m_timer(std::make_unique<Timer<PageWaitingAnimer>>(this, &PageWaitingAnimer::timerFired))
{
    // Until a font has been set, each new animer with a window sends it this notice.
    if (!hasWaitingFont() && m_window)
        m_window->notifyViewState(6);
}

PageWaitingAnimer::~PageWaitingAnimer()
{
    m_timer->stop();
}

void PageWaitingAnimer::draw(QPainter& context)
{
    if (!m_shown)
        return;
    const DrawingSettings& settings = drawingSettings();
    if (settings.font)
        context.setFont(*settings.font);
    context.setPen(settings.color);
    context.drawText(context.window(), Qt::AlignCenter, settings.text);
}

void PageWaitingAnimer::setDrawingSettings(const QString& text, const QColor& color, const std::optional<QFont>& font)
{
    DrawingSettings& settings = drawingSettings();
    settings.text = text;
    settings.color = color;
    // Passing no font clears an earlier one: draw then keeps the painter's own font and
    // hasWaitingFont is false again.
    settings.font = font;
}

bool PageWaitingAnimer::hasWaitingFont()
{
    return drawingSettings().font.has_value();
}
