/*
 * Keeps the keyboard and input-method state of a window's page and tells the shell about it
 * through posted window commands. The state is a child object of the page and is deleted with it,
 * while one flag is shared by all windows. Starting and stopping both end in setInputMode, which
 * posts a filled record to show the input method and a blank one to hide it. Typed and composed
 * text goes another way, as input-method events sent to the page. checkFocusRing watches whether
 * the edited field has moved since its box was last stored.
 */
#include "port/fieldinput/WindowFieldInput.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/selection/SelectionUtils.h"
#include "port/util/ActiveElement.h"

#include "engine/page/WebPageVq.h"
#include "port/window/WindowCommands.h"

#include <QInputMethodEvent>
#include <QPointer>
#include <QWebElement>
#include <QWebFrame>
#include <atomic>

namespace {

// The keyboard state of one window, kept with its page (engine thread).
class FieldInputState : public QObject {
public:
    explicit FieldInputState(QObject* page)
        : QObject(page)
    {
        // find looks for this name. Without it stateOf would make a new state at each call and the
        // flags would be lost.
        setObjectName(QLatin1String(kName));
    }
    static constexpr const char* kName = "vqFieldInput";
    // Found by name: the class has no meta object of its own to cast by.
    static FieldInputState* find(const QObject* page)
    {
        // The cast is unchecked, so no other direct child of the page may carry this name.
        return page ? static_cast<FieldInputState*>(page->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) : nullptr;
    }
    bool inputActive = false;
    bool keyboardShown = false;
    bool markedText = false;
    // Says that password holds an answer for the current field. setInputMode clears it when it is
    // about to describe a field, and the next isFocusedPasswordField asks the page again.
    bool passwordKnown = false;
    bool password = false;
    // The edited field's box when the shell last placed its overlay, and
    // whether a look at it is already queued.
    QRect focusRing;
    bool ringCheckQueued = false;
};

// Some engine window shows the input method.
std::atomic<bool> s_inputMethodShown { false };

// Creates the state on first use and gives null only for a null page. The const queries use find
// instead, so that merely asking adds nothing to the page.
FieldInputState* stateOf(WebPageVq* page)
{
    if (!page)
        return nullptr;
    auto* state = FieldInputState::find(page);
    return state ? state : new FieldInputState(page);
}

QWebFrame* focusedFrame(QWebPage& page)
{
    return page.currentFrame() ? page.currentFrame() : page.mainFrame();
}

// The focused element's kind for the keyboard: -1 not a field, 0 text, 1 password.
// Also its traits for command 10.
struct FocusedField {
    int kind = -1;
    bool multiLine = false;
    int inputType = 0;
    int fontSize = 0;
    int leftPadding = 0;
    QString fontFamily;
    QString value;
};

FocusedField focusedField(QWebFrame* frame)
{
    // The script returns an empty list for anything that takes no text. The font and padding come
    // from the element where the selection starts, so in rich content they are those at the caret;
    // if that element lies outside the field, the field's own style is used.
    const QVariantList v = frame->evaluateJavaScript(QStringLiteral(R"JS((function () {
  var e = document.activeElement;
  if (!e || e === document.body && !e.isContentEditable) return [];
  var tag = e.tagName.toLowerCase(), kind = -1, type = '';
  if (tag === 'input') {
    type = (e.type || 'text').toLowerCase();
    if (e.disabled || /^(button|submit|reset|image|checkbox|radio|hidden|file|range|color)$/.test(type)) return [];
    kind = type === 'password' ? 1 : 0;
  } else if (tag === 'textarea' || e.isContentEditable) {
    if (e.disabled) return [];
    kind = 0;
  } else return [];
  var s = window.getSelection(), node = s && s.rangeCount ? s.getRangeAt(0).startContainer : e;
  if (node.nodeType === 3) node = node.parentNode;
  if (!e.contains(node)) node = e;
  var cs = getComputedStyle(node);
  var value = (tag === 'input' || tag === 'textarea') ? e.value : e.innerText;
  return [kind, tag === 'textarea' || (tag !== 'input' && e.isContentEditable) ? 1 : 0, type,
    parseFloat(cs.fontSize) || 0, parseFloat(cs.paddingLeft) || 0,
    (cs.fontFamily || '').split(',')[0].replace(/["']/g, '').trim(), value];
})())JS")).toList();
    FocusedField field;
    // A full answer has seven entries. An empty or failed one keeps kind at -1, which makes
    // startEditingFocusedField return without doing anything.
    if (v.size() != 7)
        return field;
    field.kind = v[0].toInt();
    field.multiLine = v[1].toInt() != 0;
    // The input type codes the shell knows (0 for the others).
    static const char* const kTypes[] = { "text", "password", "search", "email", "url", "tel", "number" };
    const QString type = v[2].toString();
    // The code is the position in the table plus one: "password" at index 1 gives 2, while "date"
    // matches nothing and stays 0. The order of the table is therefore part of what the shell
    // receives. Textareas and editable elements come with an empty type, hence 0 too.
    for (int i = 0; i < int(sizeof kTypes / sizeof *kTypes); ++i) {
        if (type == QLatin1String(kTypes[i]))
            field.inputType = i + 1;
    }
    // The font size is rounded and the padding below is cut: 13.6 becomes 14, but a padding of 2.7
    // becomes 2.
    field.fontSize = int(v[3].toDouble() + 0.5);
    field.leftPadding = int(v[4].toDouble());
    field.fontFamily = v[5].toString();
    field.value = v[6].toString();
    return field;
}

// The focused field's box in the page's contents.
QRect focusedFieldBox(QWebPage& page)
{
    QWebFrame* frame = focusedFrame(page);
    const QWebElement field = activeElement(frame);
    if (field.isNull())
        return QRect();
    // The geometry is relative to the field's own frame. Each step up adds the frame's place in
    // its parent and takes off its scroll offset: a box at (10, 300) in a frame at (50, 100)
    // scrolled by (0, 200) ends at (60, 200). The main frame has no parent, so its scroll offset
    // is not taken off.
    QRect box = field.geometry();
    for (QWebFrame* f = frame; f && f->parentFrame(); f = f->parentFrame())
        box.translate(f->geometry().topLeft() - f->scrollPosition());
    return box;
}

} // namespace

// Calls made while a look is queued return at once, so a burst of paints leads to a single look.
void WindowFieldInput::checkFocusRing()
{
    QWebPage* page = m_window.page();
    FieldInputState* state = FieldInputState::find(page);
    if (!state || !state->inputActive || state->ringCheckQueued || m_window.isLocalPage())
        return;
    // Asked while the page paints: the box is read once the change is over.
    state->ringCheckQueued = true;
    QPointer<FieldInputState> queued(state);
    CWebView* window = &m_window;
    // The state is the context object, so Qt drops the queued call if the page, and the state with
    // it, is deleted first.
    QMetaObject::invokeMethod(state, [window, queued] {
        if (!queued)
            return;
        // Cleared before the returns below; otherwise a look that ends early would block all later
        // ones.
        queued->ringCheckQueued = false;
        QWebPage* page = window->page();
        if (!page || !queued->inputActive)
            return;
        const QRect box = focusedFieldBox(*page);
        if (box.isEmpty() || box == queued->focusRing)
            return;
        // Stored before posting, so that the same box is not reported twice.
        queued->focusRing = box;
        window->postCommand(wcmd::CheckInputRect, payloadValue(1));
    }, Qt::QueuedConnection);
}

bool WindowFieldInput::isInputActive() const
{
    const FieldInputState* state = FieldInputState::find(m_window.page());
    return state && state->inputActive;
}

bool WindowFieldInput::isKeyboardShown() const
{
    const FieldInputState* state = FieldInputState::find(m_window.page());
    return state && state->keyboardShown;
}

bool WindowFieldInput::isFocusedPasswordField()
{
    FieldInputState* state = stateOf(m_window.page());
    if (!state)
        return false;
    // The answer is kept because asking may run a script. The script runs only when the hint does
    // not already say that the text is hidden.
    if (!state->passwordKnown) {
        // The page answers no hints without a view: the element says it then.
        state->password = (m_window.page()->inputMethodQuery(Qt::ImHints).toInt() & Qt::ImhHiddenText) != 0
            || focusedFrame(*m_window.page())->evaluateJavaScript(QStringLiteral(
                   "(function () { var e = document.activeElement; return !!e && e.tagName === 'INPUT' && (e.type || '').toLowerCase() === 'password'; })()")).toBool();
        state->passwordKnown = true;
    }
    return state->password;
}

void WindowFieldInput::startEditingFocusedField()
{
    if (!m_window.page())
        return;
    QWebFrame* frame = focusedFrame(*m_window.page());
    const FocusedField field = focusedField(frame);
    if (field.kind < 0)
        return;
    FieldInputState* state = stateOf(m_window.page());
    // Only the first entry sets the selection. A repeated call while input is active leaves the
    // user's caret alone but still sends the field's record again through setInputMode.
    if (!state->inputActive) {
        // An input's text is selected whole; a textarea gets its caret at the end.
        frame->evaluateJavaScript(QStringLiteral(
            "(function () { var e = document.activeElement; if (!e) return;"
            " if (e.tagName === 'INPUT') { try { e.select(); } catch (x) { } }"
            " else if (e.tagName === 'TEXTAREA') { e.selectionStart = e.selectionEnd = e.value.length; } })()"));
        state->keyboardShown = true;
    }
    setInputMode(true, field.kind);
}

void WindowFieldInput::setInputMode(bool show, int type)
{
    if (!m_window.page())
        return;
    FieldInputState* state = stateOf(m_window.page());
    if (!show) {
        // A hide is dropped only when no window shows the input method and this page is not in
        // input either, so a window can also hide an input method that another one brought up.
        if (!s_inputMethodShown.load() && !state->inputActive)
            return;
        s_inputMethodShown = false;
        state->inputActive = false;
        auto* hide = new InputMethodRecord;
        // A record that could not be posted still belongs to this method and is deleted here.
        // After a successful post it must not be touched.
        if (!m_window.postCommand(wcmd::InputMethodState, hide))
            delete hide;
        return;
    }
    // Set before the rectangle is tested: with an empty input rectangle the page counts as being
    // in input, yet no command is posted and the shared flag keeps its value.
    state->inputActive = true;
    state->focusRing = focusedFieldBox(*m_window.page());
    const QRect rect = m_window.view().inputRect();
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Has to come before isFocusedPasswordField below, or the record would carry the answer for
    // the previous field.
    state->passwordKnown = false;
    const FocusedField field = focusedField(focusedFrame(*m_window.page()));
    auto* record = new InputMethodRecord;
    record->type = type;
    record->active = 1;
    record->rect = rect;
    record->password = isFocusedPasswordField() ? 1 : 0;
    record->multiLine = field.multiLine ? 1 : 0;
    record->value = field.value;
    record->inputType = field.inputType;
    record->fontSize = field.fontSize;
    record->leftPadding = field.leftPadding;
    record->fontFamily = field.fontFamily;
    s_inputMethodShown = true;
    if (!m_window.postCommand(wcmd::InputMethodState, record))
        delete record;
}

// Showing only records the flag; hiding also ends input mode. An unchanged value returns early, so
// a caller that must end input in any case has to check isInputActive afterwards, as stopEditing
// does.
void WindowFieldInput::setKeyboardShown(bool shown)
{
    FieldInputState* state = stateOf(m_window.page());
    if (!state || state->keyboardShown == shown)
        return;
    state->keyboardShown = shown;
    if (!shown)
        setInputMode(false, 0);
}

void WindowFieldInput::stopEditing()
{
    if (!isInputActive())
        return;
    // The blur can reach the focus handler set by attachFieldInput, which ends input itself. The
    // calls below then find both flags clear and do nothing.
    focusedFrame(*m_window.page())->evaluateJavaScript(QStringLiteral(
        "(function () { var s = window.getSelection(); if (s) s.removeAllRanges();"
        " if (document.activeElement && document.activeElement !== document.body) document.activeElement.blur(); })()"));
    setKeyboardShown(false);
    // A window whose keyboard flag was already clear still leaves input.
    if (isInputActive())
        setInputMode(false, 0);
}

void WindowFieldInput::insertText(const QString& text)
{
    FieldInputState* state = stateOf(m_window.page());
    if (!state)
        return;
    // Typing ends free copy: its handles and menu go.
    if (SelectionUtils* selection = m_window.selectionUtils(false))
        selection->setSelectionMode(false);
    QInputMethodEvent commit;
    commit.setCommitString(text);
    // A commit also ends a composition in progress, hence the flag cleared after it.
    m_window.page()->event(&commit);
    state->markedText = false;
}

void WindowFieldInput::setMarkedText(const QString& text, int selectionStart)
{
    FieldInputState* state = stateOf(m_window.page());
    if (!state)
        return;
    // Typing ends free copy: its handles and menu go.
    if (SelectionUtils* selection = m_window.selectionUtils(false))
        selection->setSelectionMode(false);
    QList<QInputMethodEvent::Attribute> attributes;
    // The start is the caret's place within the composed text, and the length of 1 keeps the caret
    // visible: "abc" with 2 puts it between b and c.
    attributes << QInputMethodEvent::Attribute(QInputMethodEvent::Cursor, selectionStart, 1, QVariant());
    QInputMethodEvent compose(text, attributes);
    m_window.page()->event(&compose);
    state->markedText = true;
}

void WindowFieldInput::setFieldText(const QString& text, int code)
{
    FieldInputState* state = stateOf(m_window.page());
    if (!state)
        return;
    if (code != 10000) {
        setMarkedText(text, code);
        // Overrides the true that setMarkedText has just left: after this path the flag stays set
        // only in a password field.
        state->markedText = isFocusedPasswordField();
        return;
    }
    // The field's text is replaced, never joined with the new one.
    m_window.page()->triggerAction(QWebPage::SelectAll);
    // The commit overwrites the selection made above: a field holding "abc" that is given "xy"
    // ends as "xy".
    insertText(text);
}
