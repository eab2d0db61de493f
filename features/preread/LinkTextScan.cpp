#include "features/preread/LinkTextScan.h"

#include <QVariant>
#include <QWebElementCollection>
#include <QWebFrame>

namespace {

// Answers [text, node count, link index among the document's "a" elements,
// href] for each text of at most ten characters under a link; the walk up
// stops at "body" or "card" or after ten ancestors that are no link.
const char kScript[] = R"JS((function(root) {
  var doc = root.ownerDocument, out = [], links = null, count = 0;
  var walker = doc.createTreeWalker(doc, NodeFilter.SHOW_ALL, null, false);
  for (var node = walker.nextNode(); node; node = walker.nextNode(), ++count) {
    if (node.nodeType !== 3 || node.data.length === 0 || node.data.length > 10)
      continue;
    var others = 0;
    for (var up = node.parentNode; up && up.nodeType === 1; up = up.parentNode) {
      var name = up.localName;
      if (name === 'a') {
        if (!links) {
          // Each link's index found once: looking every text's link up in
          // the list made a page of many links cost links × texts.
          links = new Map();
          var all = doc.getElementsByTagName('a');
          for (var i = 0; i < all.length; ++i)
            links.set(all[i], i);
        }
        var index = links.get(up);
        out.push([node.data, count + 1, index === undefined ? -1 : index, up.getAttribute('href') || '']);
        break;
      }
      if (name === 'body' || name === 'card' || ++others >= 10)
        break;
    }
  }
  return out;
})(this))JS";

} // namespace

std::vector<LinkText> scanLinkTexts(QWebFrame& frame)
{
    std::vector<LinkText> out;
    QWebElement root = frame.documentElement();
    if (root.isNull())
        return out;
    const QVariantList hits = root.evaluateJavaScript(QString::fromLatin1(kScript)).toList();
    if (hits.isEmpty())
        return out;
    const QWebElementCollection links = root.findAll(QStringLiteral("a"));
    for (const QVariant& hit : hits) {
        const QVariantList fields = hit.toList();
        if (fields.size() != 4)
            continue;
        const int index = fields[2].toInt();
        if (index < 0 || index >= links.count())
            continue;
        out.push_back({ fields[0].toString(), fields[1].toInt(), links.at(index), fields[3].toString() });
    }
    return out;
}
