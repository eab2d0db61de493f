/*
 * Draws the copy and search bubble and reports taps on its two buttons. The constructor loads the
 * theme images and adds the buttons as subviews; drawRect paints the background, the divider and
 * the arrow in that order. A tap travels from the button through copyMenuButtonCallback to the
 * delegate, which learns from the tag which button it was. The coordinates are fixed and fit the
 * 122 x 56 given by size(), so the two have to change together.
 */
#include "browser/menus/FreelyCopyMenuView.h"

#include "foundation/device/DeviceHelpers.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/GraphicsContext.h"

FreelyCopyMenuView::FreelyCopyMenuView()
    : ui::View(ui::Rect(ui::Point(0, 0), size()))
{
    setBackgroundColor(ui::Color(0, 0, 0, 0));
    m_backgroundImage = themeImage(QStringLiteral("freelycopy_pop.png"));
    // A theme image may fail to load, so each is checked before use here and again when drawing.
    if (m_backgroundImage)
        m_backgroundImage = m_backgroundImage->stretchableImage(6, 20);
    m_arrowUpImage = themeImage(QStringLiteral("freelycopy_pop_arrow_up.png"));
    m_arrowDownImage = themeImage(QStringLiteral("freelycopy_pop_arrow_down.png"));
    platform::RefPtr<ui::Image> pressed = themeImage(QStringLiteral("freelycopy_select.png"));
    if (pressed)
        pressed = pressed->stretchableImage(6, 20);

    const struct {
        int tag;
        const char16_t* title;
        double x;
    } buttons[] = { { Copy, u"复制", 6 }, { Search, u"搜索", 66 } };
    // The buttons span x 6 to 56 and 66 to 116 in a width of 122, which leaves 6 at either side
    // and a gap of 10 around the divider in the middle.
    for (const auto& b : buttons) {
        auto button = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(b.x, 12, 50, 31));
        button->setTag(b.tag);
        button->setTitle(QString::fromUtf16(b.title), ui::ControlStateNormal);
        button->setTitleColor(ui::rgba(255, 255, 255), ui::ControlStateNormal);
        button->setTitleColor(ui::rgba(255, 255, 255), ui::ControlStateHighlighted);
        button->setTitleFont(ui::Font::systemFontOfSize(15));
        button->setBackgroundImage(pressed, ui::ControlStateHighlighted);
        button->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& sender, ui::Event*) { copyMenuButtonCallback(sender); });
        addSubview(button);
    }
}

FreelyCopyMenuView::~FreelyCopyMenuView() = default;

platform::RefPtr<ui::Image> FreelyCopyMenuView::themeImage(const QString& name)
{
    return ui::Image::imageWithContentsOfFile(bundlePath() + QLatin1Char('/') + QString::fromLatin1(themeImageDirectory())
                                              + QLatin1Char('/') + name);
}

void FreelyCopyMenuView::setDirectionUp(bool up)
{
    m_bArrowUp = up;
    // The arrow is painted in drawRect and is no subview, so a new direction shows only after a
    // redraw.
    setNeedsDisplay();
}

ui::Button* FreelyCopyMenuView::buttonWithTag(int tag) const
{
    for (const auto& view : subviews()) {
        // The cast to a button relies on the tag alone, so any other subview added to the bubble
        // must not use 100 or 101.
        if (view->tag() == tag)
            return static_cast<ui::Button*>(view.get());
    }
    return nullptr;
}

void FreelyCopyMenuView::copyMenuButtonCallback(ui::Control& sender)
{
    if (m_menuDelegate)
        m_menuDelegate->onFreeCopyMenuClicked(sender.tag());
}

ui::Rect FreelyCopyMenuView::arrowRect(const ui::Rect& rect) const
{
    // For the full bubble x is 61 - 8 = 53. The arrow spans y -1 to 11 when up and 46 to 58 when
    // down, so it reaches slightly past the edge. The y values assume a rect that starts at 0 and
    // is 56 high.
    return ui::Rect(rect.center().x() - 8, m_bArrowUp ? -1 : 46, 16, 12);
}

void FreelyCopyMenuView::drawRect(ui::GraphicsContext& context, const ui::Rect& rect)
{
    if (m_backgroundImage)
        context.drawImage(rect, *m_backgroundImage);

    context.setLineWidth(1);
    const struct {
        double x;
        ui::Color color;
    } dividers[] = { { 60.5, ui::rgba(0, 0, 0, 0.45) }, { 61.5, ui::rgba(255, 255, 255, 0.1) } };
    // A line of width 1 centred on a half coordinate fills exactly one column: 60.5 covers 60 to
    // 61 and 61.5 covers 61 to 62. The dark and the faint light line thus lie side by side without
    // blurring.
    for (const auto& d : dividers) {
        context.setStrokeColor(d.color);
        context.beginPath();
        context.moveToPoint(d.x, 16.5);
        context.addLineToPoint(d.x, 39.5);
        context.strokePath();
    }

    const ui::Rect arrow = arrowRect(rect);
    // The background already painted under the arrow is wiped first; otherwise it would show
    // through the transparent parts of the arrow image.
    context.clearRect(arrow);
    if (const auto& image = m_bArrowUp ? m_arrowUpImage : m_arrowDownImage)
        context.drawImage(arrow, *image);
}
