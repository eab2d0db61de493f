/*
 * Places the text of a single-line native field by the page's padding at the current zoom, using
 * the values last stored through setValue.
 */
#include "webview/view/TextFieldVq.h"

TextFieldVq::TextFieldVq(const ui::Rect& frame)
    : ui::TextField(frame)
{
}

void TextFieldVq::setValue(float fontSize, float scale, int padding)
{
    if (fontSize != 0)
        m_fontSize = fontSize;
    m_scale = scale;
    m_padding = padding;
}

ui::Rect TextFieldVq::editingRectForBounds(const ui::Rect& bounds) const
{
    // A padding of 4 at scale 1.5 moves the text in by 6 points on each side.
    const double dx = m_padding * m_scale;
    // Centres one line: a 30 point field with a 20 point line leaves 5 above and below.
    const double dy = (frame().height() - font().lineHeight()) * 0.5;
    return ui::insetRect(bounds, dx, dy);
}

bool TextFieldVq::canPerformAction(const QString& action, ui::Responder* sender) const
{
    // The replace prompt has nothing to offer over a page's field.
    if (action == QLatin1String("promptForReplace:"))
        return false;
    return ui::TextField::canPerformAction(action, sender);
}
