/*
 * Finds the focused element by having script describe it as a path of child indices, then
 * following that path down from the root element.
 */
#include "port/util/ActiveElement.h"

#include <QVariantList>
#include <QWebFrame>

QWebElement activeElement(QWebFrame* frame)
{
    if (!frame)
        return QWebElement();
    QWebElement root = frame->documentElement();
    if (root.isNull())
        return QWebElement();
    // The element's path as child indices from the root: read only, so the
    // page's observers see nothing.
    const QVariantList path = root.evaluateJavaScript(QStringLiteral(R"JS((function () {
  var e = document.activeElement, path = [];
  if (!e || e === document.body || e === document.documentElement) return path;
  for (; e && e !== document.documentElement; e = e.parentElement)
    path.unshift(Array.prototype.indexOf.call(e.parentElement ? e.parentElement.children : [], e));
  return e ? path : [];
})())JS")).toList();
    if (path.isEmpty())
        return QWebElement();
    QWebElement e = root;
    for (const QVariant& step : path) {
        int index = step.toInt();
        // indexOf yields -1 when the element is not among its parent's children; there is nothing
        // to follow then.
        if (index < 0)
            return QWebElement();
        // Both sides count elements only, so text nodes do not shift the index: 2 means the first
        // child and two siblings on.
        e = e.firstChild();
        while (index-- > 0 && !e.isNull())
            e = e.nextSibling();
        if (e.isNull())
            return QWebElement();
    }
    return e;
}
