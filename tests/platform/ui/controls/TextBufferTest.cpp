/*
 * Tests the text and selection arithmetic behind the text inputs, without any view. A range is a
 * location and a length in UTF-16 units. A caller asks the buffer which range a key press would
 * affect and then passes that range to replace(), which also moves the caret.
 */
#include "platform/ui/controls/TextBuffer.h"

#include <gtest/gtest.h>

namespace {

using ui::TextBuffer;
using ui::TextRange;

// One keyboard action and the range it replaces, as the tablet reports it.
struct Step {
    QString typed; // empty means backspace
    TextRange range;
    QString textAfter;
};

TEST(TextBuffer, TypingAndBackspaceReplaceTheRangesTheKeyboardReports)
{
    // The steps share one buffer and depend on their order. Backspace after "abc" covers {2, 1},
    // the last character, and "d" then goes in at {2, 0}.
    const std::vector<Step> steps = {
        {"a", {0, 0}, "a"}, {"b", {1, 0}, "ab"}, {"c", {2, 0}, "abc"},
        {"", {2, 1}, "ab"}, {"d", {2, 0}, "abd"},
    };
    TextBuffer buffer;
    for (const Step& step : steps) {
        TextRange range;
        if (step.typed.isEmpty()) {
            auto r = buffer.rangeForDeleteBackward();
            ASSERT_TRUE(r.has_value());
            range = *r;
        } else {
            range = buffer.rangeForInsertion();
        }
        EXPECT_EQ(range, step.range) << step.textAfter.toStdString();
        buffer.replace(range, step.typed);
        EXPECT_EQ(buffer.text(), step.textAfter);
    }
}

TEST(TextBuffer, BackspaceAtTheStartHasNothingToDelete)
{
    TextBuffer buffer;
    EXPECT_FALSE(buffer.rangeForDeleteBackward().has_value());
    buffer.setText("x");
    buffer.setSelection({0, 0});
    EXPECT_FALSE(buffer.rangeForDeleteBackward().has_value());
}

TEST(TextBuffer, BackspaceRemovesAWholeCharacterOutsideTheBasicPlane)
{
    TextBuffer buffer;
    buffer.setText(QString::fromUtf8("a\xF0\x9F\x98\x80")); // a + one emoji (two UTF-16 units)
    // The emoji is a surrogate pair in units 1 and 2, and removing half of it would leave broken
    // text.
    EXPECT_EQ(buffer.rangeForDeleteBackward(), (TextRange{1, 2}));
}

TEST(TextBuffer, TypingOverASelectionReplacesIt)
{
    TextBuffer buffer;
    buffer.setText("hello");
    buffer.setSelection({1, 3});
    EXPECT_EQ(buffer.rangeForInsertion(), (TextRange{1, 3}));
    EXPECT_EQ(buffer.rangeForDeleteBackward(), (TextRange{1, 3}));
    buffer.replace(buffer.rangeForInsertion(), "EY");
    EXPECT_EQ(buffer.text(), "hEYo");
    // The caret follows the inserted text: 1 + 2 = 3.
    EXPECT_EQ(buffer.selection(), (TextRange{3, 0}));
}

TEST(TextBuffer, OutOfRangeSelectionsAndReplacementsAreClamped)
{
    TextBuffer buffer;
    buffer.setText("abc");
    // The start moves back to the text's end, where no characters are left to select.
    buffer.setSelection({7, 4});
    EXPECT_EQ(buffer.selection(), (TextRange{3, 0}));
    // Cut down to the whole text, {0, 3}.
    buffer.replace({-2, 99}, "z");
    EXPECT_EQ(buffer.text(), "z");
}

} // namespace
