/*
 * Keeps a string and a selection that stays within it. Positions count UTF-16 units. Ranges from
 * callers pass through clamped, while setText and replace leave an empty selection as the caret.
 */
#include "platform/ui/controls/TextBuffer.h"

#include <QTextBoundaryFinder>
#include <algorithm>

namespace ui {

void TextBuffer::setText(const QString& text)
{
    m_text = text;
    m_selection = {int(m_text.size()), 0};
}

TextRange TextBuffer::clamped(TextRange range) const
{
    const int size = int(m_text.size());
    int start = std::clamp(range.location, 0, size);
    int end = std::clamp(range.location + std::max(range.length, 0), start, size);
    // In a text of one letter and a surrogate pair, size 3, the range {2, 1} starts on the low
    // half and becomes {1, 2}.
    if (start > 0 && start < size && m_text.at(start).isLowSurrogate())
        --start;
    if (end > 0 && end < size && m_text.at(end).isLowSurrogate())
        ++end;
    return {start, end - start};
}

void TextBuffer::setSelection(TextRange range)
{
    m_selection = clamped(range);
}

std::optional<TextRange> TextBuffer::rangeForDeleteBackward() const
{
    if (m_selection.length > 0)
        return m_selection;
    const int caret = m_selection.location;
    if (caret == 0)
        return std::nullopt;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, m_text);
    finder.setPosition(caret);
    int previous = finder.toPreviousBoundary();
    // The finder answers -1 when it has no earlier boundary; one unit is then removed.
    if (previous < 0)
        previous = caret - 1;
    return TextRange{previous, caret - previous};
}

void TextBuffer::replace(TextRange range, const QString& replacement)
{
    const TextRange r = clamped(range);
    m_text.replace(r.location, r.length, replacement);
    m_selection = {r.location + int(replacement.size()), 0};
}

} // namespace ui
