/*
 * Turns a key press into an editor action on a page. apply asks the focused frame by script
 * whether an element has the focus and whether it is editable, resolve picks a binding from that
 * answer and the key alone, and apply then carries the binding out. A false result passes the key
 * on to the engine, a true one ends it here. attachEditor is separate setup and has to run before
 * the page holds an undoable edit.
 */
#include "port/editor/EditorKeyBindings.h"

#include "engine/page/PageScriptInjector.h"
#include "engine/page/WebPageVq.h"

#include <QInputMethodEvent>
#include <QUndoStack>
#include <QWebFrame>

namespace {

using Binding = EditorKeyBindings::Binding;

Binding action(QWebPage::WebAction a)
{
    return Binding { Binding::Action, a };
}

// Neither of these two does anything to the page. They differ in what apply returns: false for the
// first, true for the second.
constexpr Binding kNotHandled {};
constexpr Binding kSwallowed { Binding::Swallowed, QWebPage::NoWebAction };

Binding controlBinding(int virtualKey, bool editable)
{
    switch (virtualKey) {
    case 97: return action(QWebPage::SelectAll);
    case 99: return action(QWebPage::Copy);
    default: break;
    }
    // Select-all and copy leave the content as it is, so they are settled above and work in a
    // read-only page too. The bindings below change it.
    if (!editable)
        return kNotHandled;
    switch (virtualKey) {
    case 98: return action(QWebPage::ToggleBold);
    case 105: return action(QWebPage::ToggleItalic);
    case 118: return action(QWebPage::Paste);
    case 120: return action(QWebPage::Cut);
    case 121: return action(QWebPage::Redo);
    case 122: return action(QWebPage::Undo);
    default: return kNotHandled;
    }
}

} // namespace

Binding EditorKeyBindings::resolve(const EditorKey& key, bool editable)
{
    if (key.release)
        return kNotHandled;
    if (!editable) {
        switch (key.virtualKey) {
        // Paging is left to the engine's own scrolling.
        case 35: return key.control ? action(QWebPage::MoveToEndOfDocument) : kSwallowed;
        case 36: return key.control ? action(QWebPage::MoveToStartOfDocument) : kSwallowed;
        case 38: return action(QWebPage::MoveToPreviousLine);
        case 40: return action(QWebPage::MoveToNextLine);
        default: return key.control ? controlBinding(key.virtualKey, false) : kNotHandled;
        }
    }
    // Tested before the nativeKey switch and before control, so text that comes with alt is typed
    // even while control is down: alt, control and the text "@" give InsertText, not a command.
    if (key.alt && !key.text.isEmpty())
        return Binding { Binding::InsertText, QWebPage::NoWebAction };
    // A match here returns before control is looked at, so nativeKey 37 with control held still
    // moves by one character. Only the keys left over reach controlBinding.
    switch (key.nativeKey) {
    case 8:
    case 46:
        // The engine's own key handling deletes one character as typing.
        return kNotHandled;
    case 9: return kNotHandled;
    case 13: return action(QWebPage::InsertLineSeparator);
    case 37: return action(key.shift ? QWebPage::SelectPreviousChar : QWebPage::MoveToPreviousChar);
    case 38: return action(key.shift ? QWebPage::SelectPreviousLine : QWebPage::MoveToPreviousLine);
    case 39: return action(key.shift ? QWebPage::SelectNextChar : QWebPage::MoveToNextChar);
    case 40: return action(key.shift ? QWebPage::SelectNextLine : QWebPage::MoveToNextLine);
    default: break;
    }
    if (!key.control) {
        if (key.alt || key.text.isEmpty())
            return kNotHandled;
        return Binding { Binding::InsertText, QWebPage::NoWebAction };
    }
    return controlBinding(key.virtualKey, true);
}

bool EditorKeyBindings::apply(QWebPage& page, const EditorKey& key)
{
    if (key.release)
        return false;
    QWebFrame* frame = page.currentFrame() ? page.currentFrame() : page.mainFrame();
    // The answer is a pair: is there an active element, and is it editable. A focused textarea
    // gives [1, 1]. The element at the start of the selection counts as well as the active one,
    // and a text node is swapped for its parent because isContentEditable belongs to elements.
    const QVariantList focus = frame->evaluateJavaScript(QStringLiteral(
        "(function () { var e = document.activeElement; if (!e) return [0, 0];"
        " var s = window.getSelection(); var n = s && s.rangeCount ? s.getRangeAt(0).startContainer : null;"
        " if (n && n.nodeType === 3) n = n.parentNode;"
        " var field = e.tagName === 'INPUT' || e.tagName === 'TEXTAREA';"
        " return [1, field || (n && n.isContentEditable) || e.isContentEditable ? 1 : 0]; })()")).toList();
    // A script that yields no list leaves zero entries, which also sends the key back to the
    // engine.
    if (focus.size() != 2 || !focus[0].toInt())
        return false;
    const Binding binding = resolve(key, focus[1].toInt() != 0);
    switch (binding.kind) {
    case Binding::NotHandled:
        return false;
    case Binding::Swallowed:
        return true;
    case Binding::InsertText: {
        // The text goes in as one commit, so a key that carries several characters inserts them
        // together.
        QInputMethodEvent commit;
        commit.setCommitString(key.text);
        page.event(&commit);
        return true;
    }
    case Binding::Action:
        page.triggerAction(binding.action);
        return true;
    }
    return false;
}

void attachEditor(QWebPage& page)
{
    // Allowed while the stack is still empty.
    page.undoStack()->setUndoLimit(100);
    if (auto* own = qobject_cast<WebPageVq*>(&page)) {
        // No drag leaves the page: links and images are not draggable, and a
        // drag that starts anyway is stopped before the page sees it.
        own->setUserStyleSheetPart(QStringLiteral("editor.noDrag"), QStringLiteral("* { -webkit-user-drag: none !important; }"));
        // The last argument, true, makes this a capturing listener on the window, so it runs
        // before the handlers of the elements inside, and stopPropagation keeps the event from
        // them.
        own->scripts()->setScriptPart(QStringLiteral("editor.noDrag"), QStringLiteral(
            "window.addEventListener('dragstart', function (e) { e.preventDefault(); e.stopPropagation(); }, true);"));
    }
}
