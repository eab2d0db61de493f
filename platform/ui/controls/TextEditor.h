#pragma once
#include <QString>
#include <QStringList>
#include <functional>

#include "platform/ui/controls/TextBuffer.h"

namespace ui {

// The editing shared by text fields and text views: every change, typed,
// deleted, cut or pasted, is first offered to the owner's delegate with the
// range it replaces, then applied and reported.
class TextEditor {
public:
    // Edit-menu actions by their selector names, in menu order.
    static const QStringList& editActions();

    struct Hooks {
        std::function<bool(TextRange range, const QString& replacement)> shouldChange;
        std::function<void()> didChange;
    };
    explicit TextEditor(Hooks hooks) : m_hooks(std::move(hooks)) { }

    TextBuffer& buffer() { return m_buffer; }
    const TextBuffer& buffer() const { return m_buffer; }

    // Each returns whether the text changed.
    bool insert(const QString& text);
    bool deleteBackward();
    bool replace(TextRange range, const QString& replacement);

    // What the edit menu may offer now; secure text is never copied out.
    bool canPerform(const QString& action, bool secure) const;
    // Runs an action the caller has allowed; false when it did nothing.
    bool perform(const QString& action, bool secure);

private:
    TextBuffer m_buffer;
    Hooks m_hooks;
};

} // namespace ui
