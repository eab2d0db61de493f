#pragma once
#include <QString>
#include <QWebPage>

// A key as the engine window hands it to the editor's bindings.
struct EditorKey {
    QString text;
    int virtualKey = 0;
    int nativeKey = 0;
    bool shift = false;
    bool control = false;
    bool alt = false;
    bool meta = false;
    bool release = false;
};

// The key bindings of the page: what a key does in editable content and in
// a page that is not editable, before the engine's own key handling.
class EditorKeyBindings {
public:
    struct Binding {
        enum Kind { NotHandled, Swallowed, InsertText, Action } kind = NotHandled;
        QWebPage::WebAction action = QWebPage::NoWebAction;
    };
    static Binding resolve(const EditorKey& key, bool editable);
    // Runs the binding on the page's focused frame; true when the key was
    // handled here (the engine then does not see it).
    static bool apply(QWebPage& page, const EditorKey& key);
};

// The tab page's editor: the undo limit and the drag stopper (the port
// offers no dragging).
void attachEditor(QWebPage& page);
