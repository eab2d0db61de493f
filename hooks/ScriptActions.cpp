/*
 * Connects a script in the page bundle with the C++ state of the frame's current document. The
 * script reports an element and an event type just before a handler runs, and two reports carry
 * this to noteAction, which stores it in the document's ScriptActionState. install() has to come
 * first, since it registers the module and both reports; watch() then switches the wrapping on for
 * one document. Until that call the module only defines a function on window and leaves the page's
 * listeners alone.
 */
#include "hooks/ScriptActions.h"

#include "engine/page/FrameRecord.h"
#include "engine/page/PageHooksBundle.h"
#include "hooks/ScriptActionState.h"

#include <QWebElement>
#include <QWebFrame>

namespace ScriptActions {

namespace {

// Notes each handler run before it runs (a request it makes may be built at
// once). on… handlers (markup attributes or properties) cannot be wrapped
// without the page seeing it: for the events users act with, a capture
// listener on the window notes the target's own, and for each outer node
// with one adds a one-time listener, last on the node inside it, that notes
// it right before its handler runs.
const char* const kWatch = R"JS(
var watching = false;
function note(node, type) {
    if (node && node.nodeType === 1)
        reportElement("scriptAction", node, [String(type)]);
    else
        report("scriptActionWithoutElement", [String(type)]);
}
Object.defineProperty(window, "__vqWatchScriptActions", { value: function () {
    if (watching)
        return;
    watching = true;
    var proto = window.EventTarget ? EventTarget.prototype : Node.prototype;
    var add = proto.addEventListener, remove = proto.removeEventListener;
    var wrappers = new WeakMap();
    function keyOf(type, options) {
        var capture = options && typeof options === "object" ? !!options.capture : !!options;
        return String(type) + (capture ? "/c" : "/b");
    }
    function wrapperOf(listener, key, make) {
        var table = wrappers.get(listener);
        if (!table && make)
            wrappers.set(listener, table = {});
        if (table && !table[key] && make) {
            table[key] = function (event) {
                note(event.currentTarget, event.type);
                if (typeof listener === "function")
                    return listener.apply(this, arguments);
                if (listener.handleEvent)
                    return listener.handleEvent(event);
            };
        }
        return table ? table[key] : undefined;
    }
    function swapped(args, wrapper) {
        var out = Array.prototype.slice.call(args);
        out[1] = wrapper;
        return out;
    }
    proto.addEventListener = function (type, listener, options) {
        if (!listener || (typeof listener !== "function" && typeof listener !== "object"))
            return add.apply(this, arguments);
        return add.apply(this, swapped(arguments, wrapperOf(listener, keyOf(type, options), true)));
    };
    proto.removeEventListener = function (type, listener, options) {
        var wrapper = listener ? wrapperOf(listener, keyOf(type, options), false) : undefined;
        return remove.apply(this, wrapper ? swapped(arguments, wrapper) : arguments);
    };
    var acted = ["click", "dblclick", "mousedown", "mouseup", "touchstart", "touchend", "keydown", "keyup",
        "keypress", "input", "change", "submit", "reset", "focus", "blur", "select"];
    acted.forEach(function (type) {
        add.call(window, type, function (event) {
            var path = [event.target];
            for (var node = event.target.parentNode; event.bubbles && node; node = node.parentNode)
                path.push(node);
            if (event.bubbles && path[path.length - 1] === document)
                path.push(window);
            var pending = [];
            path.forEach(function (node, i) {
                if (!node || typeof node["on" + type] !== "function")
                    return;
                if (i === 0) {
                    note(node, type);
                    return;
                }
                // Last on the node inside it: right before its own handler.
                var inside = path[i - 1];
                var before = function (e) {
                    remove.call(inside, type, before, false);
                    if (e === event)
                        note(node, type);
                };
                pending.push([inside, before]);
                add.call(inside, type, before, false);
            });
            // A handler that stopped the event leaves the rest behind.
            if (pending.length)
                setTimeout(function () {
                    pending.forEach(function (p) { remove.call(p[0], type, p[1], false); });
                }, 0);
        }, true);
    });
}, configurable: true });
)JS";

// Both reports end here, and each call overwrites the one before, so the state describes only the
// last handler noted. When a click runs a listener on a button and then one on the form around it,
// the form and "click" remain.
void noteAction(QWebFrame* frame, const QWebElement& element, const QString& type)
{
    // Passing true makes the state at the document's first action. The result is still null when
    // the frame has no current record, and the action is then dropped.
    ScriptActionState* state = ScriptActionState::of(frame, true);
    if (!state)
        return;
    // The flag marks that an action was noted. A null element can't tell, because handlers on
    // window or document leave it null too.
    state->flag = true;
    state->element = element;
    state->eventType = type;
}

} // namespace

void install()
{
    // fromLatin1 makes one character of each byte, so the script text has to stay within ASCII.
    PageHooksBundle::setModule(QStringLiteral("scriptActions"), QString::fromLatin1(kWatch));
    // The types follow what note() sends: the element first, then a list with the event type as
    // its one string. The indexes 0 and 1 below depend on that order.
    PageHooksBundle::registerReport(QStringLiteral("scriptAction"), { qMetaTypeId<QWebElement>(), QMetaType::QString },
        [](QWebFrame* frame, const QVariantList& args) {
            noteAction(frame, args.at(0).value<QWebElement>(), args.at(1).toString());
        });
    // With no element to pass, the type is argument 0 here. The null QWebElement also clears the
    // element of an earlier action.
    PageHooksBundle::registerReport(QStringLiteral("scriptActionWithoutElement"), { QMetaType::QString },
        [](QWebFrame* frame, const QVariantList& args) { noteAction(frame, QWebElement(), args.at(0).toString()); });
}

// A second call in the same document changes nothing, as the script returns once `watching` is
// set. Listeners added before the first call have no wrapper, so removeEventListener passes their
// arguments on as they came.
void watch(QWebFrame* frame)
{
    const FrameRecord* record = FrameRecords::instance().current(frame);
    // The && covers a window in which the module hasn't defined its function: the expression is
    // then undefined and raises no script error.
    if (record && record->dataMode == QLatin1String("0"))
        frame->evaluateJavaScript(QStringLiteral("window.__vqWatchScriptActions && window.__vqWatchScriptActions()"));
}

} // namespace ScriptActions
