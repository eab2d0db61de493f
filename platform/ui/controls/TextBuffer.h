#pragma once
#include "platform/ui/controls/TextRange.h"

#include <QString>
#include <optional>

namespace ui {

// The text and selection behind a text field or text view. Works out the
// ranges that an edit replaces, so the delegate sees the same ranges for
// typing and deleting as the tablet's keyboard gives.
class TextBuffer {
public:
    const QString& text() const { return m_text; }
    // Replaces the whole text; the caret goes to the end.
    void setText(const QString& text);

    TextRange selection() const { return m_selection; }
    // Clamped to the text; a range that starts or ends inside a surrogate pair
    // is widened to cover the whole character.
    void setSelection(TextRange range);
    void selectAll() { setSelection({0, int(m_text.size())}); }

    // The range that typed text replaces: the selection (empty at the caret).
    TextRange rangeForInsertion() const { return m_selection; }
    // The range that a backspace removes: the selection when there is one,
    // else the character (grapheme) before the caret; none at the start.
    std::optional<TextRange> rangeForDeleteBackward() const;

    // Replaces the range (clamped) and puts the caret after the replacement.
    void replace(TextRange range, const QString& replacement);

private:
    TextRange clamped(TextRange range) const;

    QString m_text;
    TextRange m_selection;
};

} // namespace ui
