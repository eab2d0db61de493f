/*
 * Checks that the general pasteboard stores text as UTF-8 under its type and holds one item at a
 * time.
 */
#include "platform/ui/controls/Pasteboard.h"

#include <gtest/gtest.h>

namespace {

TEST(Pasteboard, KeepsPlainTextUnderItsType)
{
    auto& pasteboard = ui::Pasteboard::generalPasteboard();
    pasteboard.setString(QString::fromUtf8("复制 text"));
    EXPECT_EQ(pasteboard.string(), QString::fromUtf8("复制 text"));
    // Each of the two Chinese characters takes three bytes in UTF-8, followed by the plain ASCII.
    EXPECT_EQ(pasteboard.valueForPasteboardType("public.utf8-plain-text"), QByteArray("\xE5\xA4\x8D\xE5\x88\xB6 text"));
}

TEST(Pasteboard, ANewValueReplacesTheWholeItem)
{
    auto& pasteboard = ui::Pasteboard::generalPasteboard();
    pasteboard.setString("text");
    // The pasteboard is shared across the process, so only the difference in the count can be
    // checked.
    const int before = pasteboard.changeCount();
    pasteboard.setURL(QUrl("http://example.com/a"));
    EXPECT_TRUE(pasteboard.string().isNull());
    EXPECT_FALSE(pasteboard.containsPasteboardType(ui::Pasteboard::PlainTextType));
    EXPECT_EQ(pasteboard.url(), QUrl("http://example.com/a"));
    EXPECT_EQ(pasteboard.changeCount(), before + 1);
}

} // namespace
