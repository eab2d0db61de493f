/*
 * Makes the focused field's text colour transparent and remembers its style attribute, so that
 * show() can put back exactly what hide() changed.
 */
#include "port/selection/FieldCaretHiding.h"

#include "port/util/ActiveElement.h"

#include <QWebFrame>
#include <QWebPage>

namespace {

const QString kColour = QStringLiteral("color");
const QString kFill = QStringLiteral("-webkit-text-fill-color");
const QString kStyle = QStringLiteral("style");

// A bare contenteditable attribute counts as editable; only the value "false", in either case,
// does not.
bool isField(const QWebElement& element)
{
    const QString tag = element.tagName().toLower();
    const QString editable = element.attribute(QStringLiteral("contenteditable"));
    return tag == QLatin1String("input") || tag == QLatin1String("textarea")
        || (element.hasAttribute(QStringLiteral("contenteditable")) && editable.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0);
}

} // namespace

void FieldCaretHiding::hide(QWebPage& page)
{
    // Restoring first matters when the same field is hidden twice: the style saved below would
    // otherwise be the transparent one.
    show();
    QWebFrame* frame = page.currentFrame() ? page.currentFrame() : page.mainFrame();
    QWebElement field = activeElement(frame);
    if (field.isNull() || !isField(field))
        return;
    m_field = field;
    m_hadStyle = field.hasAttribute(kStyle);
    m_style = field.attribute(kStyle);
    // Read before the text colour changes, because a fill colour that is not set follows it and
    // would turn transparent too.
    const QString drawn = field.styleProperty(kFill, QWebElement::ComputedStyle);
    field.setStyleProperty(kFill, drawn + QStringLiteral(" !important"));
    field.setStyleProperty(kColour, QStringLiteral("transparent !important"));
}

void FieldCaretHiding::show()
{
    if (m_field.isNull())
        return;
    // The field's own style attribute as it was: an important value once
    // written is not replaced by a plain one.
    if (m_hadStyle)
        m_field.setAttribute(kStyle, m_style);
    else
        m_field.removeAttribute(kStyle);
    m_field = QWebElement();
}
