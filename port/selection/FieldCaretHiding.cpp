#include "port/selection/FieldCaretHiding.h"

#include "port/util/ActiveElement.h"

#include <QWebFrame>
#include <QWebPage>

namespace {

const QString kColour = QStringLiteral("color");
const QString kFill = QStringLiteral("-webkit-text-fill-color");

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
    show();
    QWebFrame* frame = page.currentFrame() ? page.currentFrame() : page.mainFrame();
    QWebElement field = activeElement(frame);
    if (field.isNull() || !isField(field))
        return;
    m_field = field;
    m_colour = field.styleProperty(kColour, QWebElement::InlineStyle);
    m_fill = field.styleProperty(kFill, QWebElement::InlineStyle);
    const QString drawn = field.styleProperty(kFill, QWebElement::ComputedStyle);
    field.setStyleProperty(kFill, drawn + QStringLiteral(" !important"));
    field.setStyleProperty(kColour, QStringLiteral("transparent !important"));
}

void FieldCaretHiding::show()
{
    if (m_field.isNull())
        return;
    m_field.setStyleProperty(kColour, m_colour);
    m_field.setStyleProperty(kFill, m_fill);
    m_field = QWebElement();
}
