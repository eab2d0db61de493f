/*
 * Gives click targets a tabindex and takes it back, frame by frame down the tree. applyTo selects
 * candidates by attribute, asks isClickFocusable and focusableByItself about each, then adds,
 * withdraws or gives up the tabindex. Ownership is recorded only in the elements' mark attribute,
 * so later runs need no state kept here.
 */
#include "hooks/elements/ClickTargetFocus.h"

#include "port/util/ClickFocus.h"

#include <QWebElement>
#include <QWebFrame>

namespace ClickTargetFocus {

namespace {

const QString& tabIndex()
{
    static const QString name = QStringLiteral("tabindex");
    return name;
}

bool focusableByItself(const QWebElement& element)
{
    const QString tag = element.tagName().toLower();
    // A link without href takes no focus by itself, so one with only an onclick can still get our
    // tabindex.
    if (tag == QLatin1String("a") || tag == QLatin1String("area"))
        return element.hasAttribute(QStringLiteral("href"));
    static const char* const controls[] = { "button", "input", "select", "textarea", "iframe", "frame", "object", "embed" };
    for (const char* control : controls) {
        if (tag == QLatin1String(control))
            return true;
    }
    const QString editable = element.attribute(QStringLiteral("contenteditable"));
    // A bare contenteditable has an empty value yet makes the element editable, so presence is
    // tested apart from the value.
    return element.hasAttribute(QStringLiteral("contenteditable")) && editable.compare(QLatin1String("false"), Qt::CaseInsensitive) != 0;
}

void applyTo(QWebFrame& frame)
{
    const QString mark = QLatin1String(kOwnTabIndexMark);
    // Our mark is in the selector so that an element whose handler is gone is still found and
    // loses its tabindex.
    const QString selector = QStringLiteral("[onclick],[onmousedown],[%1],[%2]").arg(QLatin1String(kClickListenerMark), mark);
    for (QWebElement element : frame.findAllElements(selector)) {
        const bool ours = element.hasAttribute(mark);
        const bool wanted = isClickFocusable(element) && !focusableByItself(element);
        if (wanted && !element.hasAttribute(tabIndex())) {
            element.setAttribute(tabIndex(), QStringLiteral("0"));
            element.setAttribute(mark, QStringLiteral(""));
        } else if (!wanted && ours) {
            element.removeAttribute(tabIndex());
            element.removeAttribute(mark);
        } else if (ours && element.attribute(tabIndex()) != QLatin1String("0")) {
            // The page set its own tabindex since: it is the page's now.
            element.removeAttribute(mark);
        }
    }
}

} // namespace

void apply(QWebFrame& frame)
{
    applyTo(frame);
    for (QWebFrame* child : frame.childFrames())
        apply(*child);
}

} // namespace ClickTargetFocus
