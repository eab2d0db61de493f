/*
 * Feeds a window's text input from two sources. Engine commands arrive at the run functions, which
 * unpack the payload and call the window's field input, and the page's focus changes start or end
 * input through the handler that attachFieldInput connects.
 */
#include "port/fieldinput/WindowFieldInput.h"
#include "port/fieldinput/FieldInputCommands.h"

#include "engine/page/WebPageVq.h"
#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"
#include "port/window/WindowCommands.h"

#include <QWebElement>
#include <memory>

namespace {

// The type is not checked: the caller must name the one the command was posted with, and test the
// payload for null first.
template<typename T>
T& payloadOf(EngineCommand& c)
{
    return *c.payloadAs<T>();
}

int runInsertText(EngineCommand& c)
{
    if (c.payload)
        c.window->fieldInput().insertText(payloadOf<StringCell>(c).text);
    return 1;
}

int runMarkedText(EngineCommand& c)
{
    if (c.payload)
        c.window->fieldInput().setMarkedText(payloadOf<FieldTextRequest>(c).text, payloadOf<FieldTextRequest>(c).value);
    return 1;
}

int runFieldText(EngineCommand& c)
{
    if (c.payload)
        c.window->fieldInput().setFieldText(payloadOf<FieldTextRequest>(c).text, payloadOf<FieldTextRequest>(c).value);
    return 1;
}

bool isTextField(const QWebElement& element)
{
    if (element.isNull())
        return false;
    const QString tag = element.tagName().toLower();
    if (tag == QLatin1String("textarea"))
        return true;
    if (tag == QLatin1String("input")) {
        static const QStringList notText { "button", "submit", "reset", "image", "checkbox", "radio", "hidden", "file", "range", "color" };
        // A missing type attribute reads as an empty string and counts as text. Keep the list
        // equal to the one in focusedField's script: a type accepted here but refused there would
        // neither start input nor hide the keyboard.
        return !notText.contains(element.attribute(QStringLiteral("type")).toLower());
    }
    QWebElement e = element;
    // Evaluating a script needs a non-const element; the copy refers to the same one.
    return e.evaluateJavaScript(QStringLiteral("this.isContentEditable")).toBool();
}

struct Row {
    uint32_t type;
    EngineCommandEntry entry;
};

// The registry is given the addresses of these entries, so the table must have static storage.
const Row kRows[] = {
    { ecmd::InsertText, { "insertText", true, true, runInsertText } },
    { ecmd::SetMarkedText, { "setMarkedText", true, true, runMarkedText } },
    { ecmd::SetFieldText, { "setFieldText", true, true, runFieldText } },
};

} // namespace

void registerFieldInputCommands()
{
    for (const Row& row : kRows)
        registerPortCommand(row.type, &row.entry);
}

void attachFieldInput(CWebView& window, WebPageVq& page)
{
    CWebView* w = &window;
    // The handler shares this pointer and so keeps it alive with the connection. A null element is
    // never treated as a repeat, but hiding twice does no harm because both flags are clear by
    // then.
    auto last = std::make_shared<QWebElement>();
    QObject::connect(&page, &QWebPage::focusedElementChanged, &page, [w, last](const QWebElement& element) {
        if (w->isClosed())
            return;
        // The engine may report one focus change more than once.
        if (element == *last && !element.isNull())
            return;
        *last = element;
        if (isTextField(element)) {
            w->fieldInput().startEditingFocusedField();
            return;
        }
        // Anything else that takes the focus hides the keyboard.
        w->fieldInput().setKeyboardShown(false);
        // setKeyboardShown returns early when its flag was already clear, which can leave input
        // active.
        if (w->fieldInput().isInputActive())
            w->fieldInput().setInputMode(false, 0);
    });
}
