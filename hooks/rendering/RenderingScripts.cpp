/*
 * Supplies the scripts that run inside pages and handles the reports they send back. A click mark
 * leads to a new tabindex run, and a changed document to a new pass over the whole page. A marked
 * comment travels as its text and its index in the script's list; adComment asks AdMarkers for an
 * address and calls back into the same frame, where the index finds the comment again. The number
 * of frames inserted is kept on this side, per frame and document. install has to fill the
 * scripts' placeholders before it hands them over as modules.
 */
#include "hooks/rendering/RenderingScripts.h"

#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/ScriptLiteral.h"
#include "engine/page/WebPageVq.h"
#include "hooks/elements/AdCommentFrames.h"
#include "hooks/elements/AdMarkers.h"
#include "hooks/elements/ClickTargetFocus.h"
#include "hooks/rendering/PageRenderingHooks.h"
#include "port/util/ClickFocus.h"

#include <QHash>
#include <QPointer>
#include <QWebFrame>

namespace RenderingScripts {

namespace {

// Listeners added from scripts, by addEventListener or an on… property.
const char* const kClickMarks = R"JS(
var MARK = "%MARK%";
var marked = false;
function mark(node, type) {
    if (!((type === "click" || type === "mousedown") && node && node.nodeType === 1) || node.hasAttribute(MARK))
        return;
    try { node.setAttribute(MARK, ""); } catch (e) { return; }
    // One report for the marks of a task: the system makes them focusable.
    if (!marked) {
        marked = true;
        setTimeout(function () { marked = false; report("clickMarked", []); }, 0);
    }
}
var target = window.EventTarget ? EventTarget.prototype : Node.prototype;
var add = target.addEventListener;
target.addEventListener = function (type, listener) {
    mark(this, String(type));
    return add.apply(this, arguments);
};
["onclick", "onmousedown"].forEach(function (name) {
    var proto = HTMLElement.prototype;
    var d = Object.getOwnPropertyDescriptor(proto, name) || Object.getOwnPropertyDescriptor(Element.prototype, name);
    if (!d || !d.set || !d.configurable)
        return;
    Object.defineProperty(proto, name, {
        get: d.get,
        set: function (value) { if (value) mark(this, name.substring(2)); return d.set.call(this, value); },
        configurable: true, enumerable: d.enumerable
    });
});
)JS";

// Changes: watched from the first pass on. Until load end only whether the
// document changed counts (the system asks at load end); from then on one
// report per quiet period. The passes' own writes are taken back out of the
// queue after each pass (__vqPassDone).
const char* const kChanges = R"JS(
var waiting = false, reporting = false, observing = false, changed = false;
function relevant(records) {
    for (var i = 0; i < records.length; ++i) {
        var name = records[i].attributeName;
        if (name !== "%MARK%" && name !== "vq-image")
            return true;
    }
    return false;
}
var observer = new MutationObserver(function (records) {
    if (!relevant(records))
        return;
    changed = true;
    if (!reporting) {
        // One change is enough to know; parsing need not be followed.
        observer.disconnect();
        observing = false;
        return;
    }
    if (!waiting) {
        waiting = true;
        setTimeout(function () { waiting = false; if (changed) report("styleChanged", []); }, %THROTTLE%);
    }
});
function observe() {
    if (observing)
        return;
    observing = true;
    observer.observe(document, { childList: true, subtree: true, attributes: true, attributeFilter: ["style", "class", "id"] });
}
Object.defineProperty(window, "__vqStyleObserver", { value: observer, configurable: true });
Object.defineProperty(window, "__vqPassDone", { value: function () {
    observer.takeRecords();
    changed = false;
    observe();
}, configurable: true });
// Run by the system once the document has loaded: whether it changed since
// the last pass.
Object.defineProperty(window, "__vqStartChanges", { value: function () {
    if (relevant(observer.takeRecords()))
        changed = true;
    reporting = true;
    observe();
    return changed;
}, configurable: true });
)JS";

// Entry points are configurable: the first document of a frame keeps the
// initial empty document's window, and the bundle runs in it again.

// Marked comments (a walk at the document's load, then inserted ones):
// offered to the system, which answers with the frame's address through
// __vqInsertAdFrame.
const char* const kAds = R"JS(
var comments = [];
function offer(node) {
    if (!/^vqad/i.test(node.data) || comments.indexOf(node) >= 0)
        return;
    comments.push(node);
    report("adComment", [String(node.data), comments.length - 1]);
}
function walk(root) {
    var walker = document.createTreeWalker(root, NodeFilter.SHOW_COMMENT, null, false);
    for (var node = walker.nextNode(); node; node = walker.nextNode())
        offer(node);
}
Object.defineProperty(window, "__vqInsertAdFrame", { value: function (index, address) {
    var comment = comments[index];
    if (!comment || !comment.parentNode)
        return false;
    var frame = document.createElement("iframe");
    frame.setAttribute("style", "border:none");
    frame.setAttribute("src", address);
    frame.setAttribute("%FRAMEMARK%", "");
    comment.parentNode.insertBefore(frame, comment);
    return true;
}, configurable: true });
var watching = false;
// Run by the system at the first layout and at load end; each comment is
// offered once.
Object.defineProperty(window, "__vqWalkAds", { value: function () {
    walk(document);
    if (watching)
        return;
    watching = true;
    new MutationObserver(function (records) {
        records.forEach(function (record) {
            for (var i = 0; i < record.addedNodes.length; ++i) {
                var node = record.addedNodes[i];
                if (node.nodeType === 8)
                    offer(node);
                else if (node.nodeType === 1)
                    walk(node);
            }
        });
    }).observe(document, { childList: true, subtree: true });
}, configurable: true });
)JS";

// Frames inserted per document: the frame's generation and its count.
struct AdCount {
    // 0 marks an entry the hash has just made, which adComment has not yet tied to a document.
    uint64_t generation = 0;
    // Counts only insertions the page script confirmed.
    int inserted = 0;
};
QHash<const QWebFrame*, AdCount>& adCounts()
{
    // Never deleted, so a frame destroyed while the process shuts down still finds the hash in its
    // destroyed handler.
    static auto* counts = new QHash<const QWebFrame*, AdCount>;
    return *counts;
}

void adComment(QWebFrame* frame, const QVariantList& args)
{
    const uint64_t generation = FrameRecords::instance().generation(frame);
    AdCount& count = adCounts()[frame];
    // Another generation means another document in the same frame, whose count starts again: after
    // two insertions at generation 7, the first comment at generation 8 is offered with a count of
    // 0.
    if (count.generation != generation) {
        // Connected once per frame, since later documents find a generation other than 0. Without
        // the removal, a new frame at the same address would find the old frame's entry. The
        // handler uses the pointer only as a key, because the frame is already being destroyed.
        if (count.generation == 0)
            QObject::connect(frame, &QObject::destroyed, [frame] { adCounts().remove(frame); });
        count = { generation, 0 };
    }
    // The count goes along so that the limit can be applied: with a limit of 2, the third comment
    // arrives with a count of 2 and gets no address.
    const QString address = AdMarkers::frameAddress(args.at(0).toString(), count.inserted);
    if (address.isEmpty())
        return;
    // The address goes in last because arg() replaces the lowest numbered marker it finds: an
    // escape such as %1F in an address put in earlier would be taken for marker 1 by the next
    // arg().
    const QString call = QStringLiteral("__vqInsertAdFrame(%1, %2)").arg(args.at(1).toInt()).arg(scriptLiteral(address));
    // The script answers false when the comment no longer has a parent, so that one does not use
    // up the limit.
    if (frame->evaluateJavaScript(call).toBool())
        ++count.inserted;
}

} // namespace

void install()
{
    const QString mark = QLatin1String(kClickListenerMark);
    // The scripts are read as Latin-1, so other characters in them would arrive garbled. The mark
    // filled in here must be the one ClickTargetFocus selects by, or marked elements would not be
    // found.
    PageHooksBundle::setModule(QStringLiteral("rendering.clickMarks"), QString::fromLatin1(kClickMarks).replace(QStringLiteral("%MARK%"), mark));
    // The delay runs from the first relevant change and later ones do not restart it, so a page
    // that changes all the time still gets its passes. When a pass has run in the meantime, the
    // timer finds the change flag cleared and reports nothing.
    PageHooksBundle::setModule(QStringLiteral("rendering.changes"),
        QString::fromLatin1(kChanges).replace(QStringLiteral("%MARK%"), mark).replace(QStringLiteral("%THROTTLE%"), QString::number(kChangeThrottleMs)));
    PageHooksBundle::setModule(QStringLiteral("rendering.ads"),
        QString::fromLatin1(kAds).replace(QStringLiteral("%FRAMEMARK%"), QLatin1String(AdCommentFrames::kFrameMark)));
    // One frame reports, but the run covers the whole page. It ends with __vqPassDone in the
    // frames, so a timer still waiting in another frame does not ask for the same work again.
    PageHooksBundle::registerReport(QStringLiteral("styleChanged"), {}, [](QWebFrame* frame, const QVariantList&) {
        if (auto* page = qobject_cast<WebPageVq*>(frame->page()))
            PageRenderingHooks::of(*page).runPasses();
    });
    // Only the reporting frame and its children are gone over, without a style pass. The
    // attributes written here are not in the change observer's filter (style, class, id), so this
    // sets off no styleChanged report.
    PageHooksBundle::registerReport(QStringLiteral("clickMarked"), {}, [](QWebFrame* frame, const QVariantList&) {
        ClickTargetFocus::apply(*frame);
    });
    // The types stand in the order adComment reads them: the comment's text, then its index.
    PageHooksBundle::registerReport(QStringLiteral("adComment"), { QMetaType::QString, QMetaType::Int }, adComment);
}

} // namespace RenderingScripts
