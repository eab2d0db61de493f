/*
 * Tests editing in a page: the limit of the undo stack, the table that turns keys into editor
 * actions, the same keys sent through the engine queue, and the blocking of drags. The key table
 * is asked directly, without a window. The other tests change a loaded document and read the
 * outcome back through script or from the page on the engine thread.
 */
#include "foundation/thread/EngineEvents.h"
#include "port/editor/EditorKeyBindings.h"
#include "tests/port/PortTestSupport.h"

#include <QUndoStack>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class Editor : public PortTest { };

} // namespace

TEST_F(Editor, TheUndoStackKeepsTheLatestHundredCommands)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<div id=e contenteditable>word</div>")));
    // Each round selects the whole content again and toggles bold, which makes one undo command.
    // With 101 commands and a limit of 100 the oldest one is dropped, so the count ends at 100,
    // not 101.
    evaluate(window, QStringLiteral("var e = document.getElementById('e'); e.focus();"
                                    "for (var i = 0; i < 101; ++i) { window.getSelection().selectAllChildren(e); document.execCommand('bold'); }"));
    int count = 0, limit = 0;
    onEngine([&] {
        count = window->page()->undoStack()->count();
        limit = window->page()->undoStack()->undoLimit();
    });
    EXPECT_EQ(limit, 100);
    EXPECT_EQ(count, 100);
}

TEST_F(Editor, KeyBindingsOfEditableAndPlainContent)
{
    using B = EditorKeyBindings::Binding;
    // The key values are the text, two codes that are equal in these cases, and then flags, of
    // which the first three are shift, control and alt. Letters use lower-case codes, such as 122
    // for z. Whether the content is editable matters as much as the key: plain Home on a page is
    // swallowed, while control with Home moves to the start of the document.
    struct Case {
        const char* name;
        EditorKey key;
        bool editable;
        B::Kind kind;
        QWebPage::WebAction action;
    } cases[] = {
        { "return", { {}, 13, 13 }, true, B::Action, QWebPage::InsertLineSeparator },
        { "shift return", { {}, 13, 13, true }, true, B::Action, QWebPage::InsertLineSeparator },
        { "tab", { {}, 9, 9 }, true, B::NotHandled, QWebPage::NoWebAction },
        { "shift left", { {}, 37, 37, true }, true, B::Action, QWebPage::SelectPreviousChar },
        { "alt a", { "a", 97, 97, false, false, true }, true, B::InsertText, QWebPage::NoWebAction },
        { "alt without text", { {}, 97, 97, false, false, true }, true, B::NotHandled, QWebPage::NoWebAction },
        { "control z", { {}, 122, 122, false, true }, true, B::Action, QWebPage::Undo },
        { "control q", { {}, 113, 113, false, true }, true, B::NotHandled, QWebPage::NoWebAction },
        { "release", { "a", 97, 97, false, false, false, false, true }, true, B::NotHandled, QWebPage::NoWebAction },
        { "home on a page", { {}, 36, 36 }, false, B::Swallowed, QWebPage::NoWebAction },
        { "control home on a page", { {}, 36, 36, false, true }, false, B::Action, QWebPage::MoveToStartOfDocument },
        { "control v on a page", { {}, 118, 118, false, true }, false, B::NotHandled, QWebPage::NoWebAction },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const B b = EditorKeyBindings::resolve(c.key, c.editable);
        EXPECT_EQ(b.kind, c.kind);
        EXPECT_EQ(b.action, c.action);
    }
}

TEST_F(Editor, ReturnInATextareaInsertsALineBreakAndHomeOnAPageIsSwallowed)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<textarea id=t>ab</textarea><div style='height:3000px'></div>")));
    evaluate(window, QStringLiteral("var t = document.getElementById('t'); t.focus(); t.selectionStart = t.selectionEnd = 1;"));
    auto key = [&](int code) {
        auto* record = new EngineKeyEvent(EngineKeyEvent::KeyDown, code, 0, 0, 0);
        EngineCommandQueue::instance().post(command(window, 5, record));
        settle();
    };
    key(13);
    // JSON.stringify makes the line break visible. The caret stood at 1 in "ab", so the value
    // becomes a, a line break, then b.
    EXPECT_EQ(evaluate(window, QStringLiteral("JSON.stringify(document.getElementById('t').value)")), QStringLiteral("\"a\\nb\""));
    // The blur takes the key away from the textarea, and the 3000px block gives the page room to
    // scroll. A Home key that still worked would move the offset from 500 to 0.
    evaluate(window, QStringLiteral("document.activeElement.blur(); window.scrollTo(0, 500);"));
    key(36);
    EXPECT_EQ(evaluate(window, QStringLiteral("String(window.pageYOffset)")), QStringLiteral("500"));
}

TEST_F(Editor, NoDragStartsFromThePage)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, QStringLiteral("<a id=l href='/x'><img id=i width=40 height=40></a>")));
    // The three answers say that the page's own listener never saw the event, that its default
    // action was cancelled, and that the link's style forbids dragging.
    EXPECT_EQ(evaluate(window, QStringLiteral(
        "var seen = false; document.getElementById('i').addEventListener('dragstart', function () { seen = true; });"
        "var e = document.createEvent('Event'); e.initEvent('dragstart', true, true);"
        "var allowed = document.getElementById('i').dispatchEvent(e);"
        "[seen, allowed, getComputedStyle(document.getElementById('l')).webkitUserDrag].join()")),
        QStringLiteral("false,false,none"));
}
