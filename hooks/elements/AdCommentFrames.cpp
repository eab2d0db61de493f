/*
 * Puts iframes before the marker comments of a document and its child frames. convertDocument()
 * runs the same script twice: with null it returns the comments' text as JSON, and with an array
 * of addresses it inserts the frames. In between, AdMarkers turns the text into addresses. The two
 * runs are matched by position, so a comment without an address still needs its empty entry.
 */
#include "hooks/elements/AdCommentFrames.h"

#include "engine/page/ScriptLiteral.h"
#include "hooks/elements/AdMarkers.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QWebElement>
#include <QWebFrame>

namespace AdCommentFrames {

namespace {

// The document's marked comments not converted yet, in document order;
// with an array of addresses, the frames are put before them ("" skips one).
const char* const kWalk = R"JS((function (addresses) {
    var MARK = "%MARK%", found = [];
    var walker = document.createTreeWalker(document, NodeFilter.SHOW_COMMENT, null, false);
    for (var node = walker.nextNode(); node; node = walker.nextNode()) {
        var before = node.previousSibling;
        if (/^vqad/i.test(node.data) && node.parentNode && !(before && before.nodeType === 1 && before.hasAttribute(MARK)))
            found.push(node);
    }
    if (!addresses)
        return JSON.stringify(found.map(function (comment) { return String(comment.data); }));
    var inserted = 0;
    for (var i = 0; i < found.length && i < addresses.length; ++i) {
        if (!addresses[i])
            continue;
        var frame = document.createElement("iframe");
        frame.setAttribute("style", "border:none");
        frame.setAttribute("src", addresses[i]);
        frame.setAttribute(MARK, "");
        found[i].parentNode.insertBefore(frame, found[i]);
        ++inserted;
    }
    return inserted;
})(%ADDRESSES%))JS";

QString walkScript(const QString& addresses)
{
    // The addresses go in last, so text in them that looks like the mark's placeholder is not
    // replaced.
    return QString::fromLatin1(kWalk).replace(QStringLiteral("%MARK%"), QLatin1String(kFrameMark)).replace(QStringLiteral("%ADDRESSES%"), addresses);
}

int convertDocument(QWebFrame& frame)
{
    QWebElement root = frame.documentElement();
    if (root.isNull() || AdMarkers::frameLimit() <= 0)
        return 0;
    const QJsonArray comments = QJsonDocument::fromJson(root.evaluateJavaScript(walkScript(QStringLiteral("null"))).toString().toUtf8()).array();
    if (comments.isEmpty())
        return 0;
    // Frames from earlier runs count towards the limit. With limit 3, one frame present and three
    // usable comments, count goes from 1 to 3 and the third comment gets an empty address.
    int count = frame.findAllElements(QStringLiteral("iframe[%1]").arg(QLatin1String(kFrameMark))).count();
    const int before = count;
    QStringList addresses;
    for (const QJsonValue& comment : comments) {
        const QString address = AdMarkers::frameAddress(comment.toString(), count);
        addresses << scriptLiteral(address);
        if (!address.isEmpty())
            ++count;
    }
    // No comment gave an address, so the second run is spared.
    if (count == before)
        return 0;
    return root.evaluateJavaScript(walkScript(QLatin1Char('[') + addresses.join(QLatin1Char(',')) + QLatin1Char(']'))).toInt();
}

} // namespace

int convert(QWebFrame& frame)
{
    int inserted = convertDocument(frame);
    // The child list is read after the insertion, so it can include frames just added.
    for (QWebFrame* child : frame.childFrames())
        inserted += convert(*child);
    return inserted;
}

} // namespace AdCommentFrames
