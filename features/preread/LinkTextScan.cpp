#include "features/preread/LinkTextScan.h"

#include <QVariant>
#include <QWebElementCollection>
#include <QWebFrame>

namespace {

// The texts of at most ten characters under a link, each with its nearest
// link: the walk up from a text stops at "body" or "card" or after ten
// ancestors that are no link. Only the links' own subtrees are walked (a
// link inside another is walked with the outer one, so the texts come in
// document order); a walk over every node of a large document cost far
// more than the texts. With place < 0 it answers [text, link index among
// the document's "a" elements, href] for each; otherwise the text node at
// that place.
const char kLinkTexts[] = R"JS(function linkTexts(doc, place) {
  var out = [], links = new Map(), all = doc.getElementsByTagName('a'), outer = null;
  for (var i = 0; i < all.length; ++i)
    links.set(all[i], i);
  for (var i = 0; i < all.length; ++i) {
    if (outer && outer.contains(all[i]))
      continue;
    outer = all[i];
    var walker = doc.createTreeWalker(outer, NodeFilter.SHOW_TEXT, null, false);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
      if (node.data.length === 0 || node.data.length > 10)
        continue;
      var others = 0;
      for (var up = node.parentNode; up && up.nodeType === 1; up = up.parentNode) {
        var name = up.localName;
        if (name === 'a') {
          if (out.length === place)
            return node;
          var index = links.get(up);
          out.push([node.data, index === undefined ? -1 : index, up.getAttribute('href') || '']);
          break;
        }
        if (name === 'body' || name === 'card' || ++others >= 10)
          break;
      }
    }
  }
  return place < 0 ? out : null;
})JS";

// The node's place in a walk over every node of the document, from 1.
const char kNodeCount[] = R"JS(function nodeCount(doc, target) {
  if (!target)
    return -1;
  var walker = doc.createTreeWalker(doc, NodeFilter.SHOW_ALL, null, false), count = 0;
  for (var node = walker.nextNode(); node; node = walker.nextNode()) {
    ++count;
    if (node === target)
      return count;
  }
  return -1;
})JS";

} // namespace

std::vector<LinkText> scanLinkTexts(QWebFrame& frame)
{
    std::vector<LinkText> out;
    QWebElement root = frame.documentElement();
    if (root.isNull())
        return out;
    const QVariantList hits = root.evaluateJavaScript(QStringLiteral("(%1)(this.ownerDocument, -1)").arg(QLatin1String(kLinkTexts))).toList();
    if (hits.isEmpty())
        return out;
    const QWebElementCollection links = root.findAll(QStringLiteral("a"));
    for (int place = 0; place < hits.size(); ++place) {
        const QVariantList fields = hits[place].toList();
        if (fields.size() != 3)
            continue;
        const int index = fields[1].toInt();
        if (index < 0 || index >= links.count())
            continue;
        out.push_back({ fields[0].toString(), links.at(index), fields[2].toString(), place });
    }
    return out;
}

int linkTextNodeCount(QWebFrame& frame, int place)
{
    QWebElement root = frame.documentElement();
    if (root.isNull() || place < 0)
        return -1;
    const QString script = QStringLiteral("(%1)(this.ownerDocument, (%2)(this.ownerDocument, %3))")
                               .arg(QLatin1String(kNodeCount), QLatin1String(kLinkTexts))
                               .arg(place);
    bool ok = false;
    const int count = root.evaluateJavaScript(script).toInt(&ok);
    return ok ? count : -1;
}
