/*
 * Runs its edits through one gate: replace asks shouldChange, edits the buffer, then calls
 * didChange. insert, deleteBackward, cut and paste all end there with a range taken from the
 * buffer, whereas selecting changes the buffer directly and calls no hook. Menu actions are
 * checked by canPerform, and perform repeats that check itself.
 */
#include "platform/ui/controls/TextEditor.h"

#include "platform/ui/controls/Pasteboard.h"

namespace ui {

const QStringList& TextEditor::editActions()
{
    static const QStringList actions { "cut:", "copy:", "paste:", "select:", "selectAll:", "promptForReplace:" };
    return actions;
}

bool TextEditor::replace(TextRange range, const QString& replacement)
{
    // An unset hook counts as consent.
    if (m_hooks.shouldChange && !m_hooks.shouldChange(range, replacement))
        return false;
    m_buffer.replace(range, replacement);
    if (m_hooks.didChange)
        m_hooks.didChange();
    return true;
}

bool TextEditor::insert(const QString& text)
{
    // Passed on, empty text would replace the selection with nothing and so delete it.
    if (text.isEmpty())
        return false;
    return replace(m_buffer.rangeForInsertion(), text);
}

bool TextEditor::deleteBackward()
{
    const auto range = m_buffer.rangeForDeleteBackward();
    return range && replace(*range, QString());
}

bool TextEditor::canPerform(const QString& action, bool secure) const
{
    const bool hasSelection = m_buffer.selection().length > 0;
    const bool hasText = !m_buffer.text().isEmpty();
    if (action == "cut:" || action == "copy:")
        return hasSelection && !secure;
    if (action == "paste:")
        return Pasteboard::generalPasteboard().containsPasteboardType(Pasteboard::PlainTextType);
    if (action == "select:" || action == "selectAll:")
        return hasText && !hasSelection;
    if (action == "promptForReplace:")
        return hasSelection && !secure;
    return false;
}

bool TextEditor::perform(const QString& action, bool secure)
{
    if (!canPerform(action, secure))
        return false;
    const TextRange selection = m_buffer.selection();
    if (action == "copy:" || action == "cut:") {
        // Copied before replace takes the text away; if the delegate refuses the cut, the copy has
        // still been made and the result is false.
        Pasteboard::generalPasteboard().setString(m_buffer.text().mid(selection.location, selection.length));
        return action == "copy:" || replace(selection, QString());
    }
    if (action == "paste:")
        return replace(selection, Pasteboard::generalPasteboard().string());
    if (action == "selectAll:") {
        m_buffer.selectAll();
        return true;
    }
    if (action == "select:") {
        // The word before the caret, or the one after it at the start.
        const QString& text = m_buffer.text();
        // canPerform has ruled out a selection, so both ends start at the caret and spread
        // outwards: in "ab cd" with the caret at 4 they reach 3 and 5.
        int start = selection.location, end = selection.location;
        while (start > 0 && text.at(start - 1).isLetterOrNumber())
            --start;
        while (end < text.size() && text.at(end).isLetterOrNumber())
            ++end;
        if (start == end)
            return false;
        m_buffer.setSelection({start, end - start});
        return true;
    }
    // promptForReplace: offers replacements; the model has none to offer.
    return false;
}

} // namespace ui
