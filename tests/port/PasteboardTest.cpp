/*
 * Tests how two pasteboards work together: the port's Pasteboard, which keeps text set on it as
 * pending, and the platform's ui::Pasteboard, which that text reaches as well. The first test
 * calls both directly. The second goes through a real page, copying a selection out and pasting
 * text into a field.
 */
#include "tests/port/PortTestSupport.h"

#include "platform/ui/controls/Pasteboard.h"
#include "port/glue/Pasteboard.h"

#include <QWebElement>
#include <gtest/gtest.h>

using namespace porttest;

namespace {

class PasteboardTest : public PortTest { };

TEST_F(PasteboardTest, PendingTextWinsUntilClearedThenThePlatformsTextIsRead)
{
    onEngine([] {
        Pasteboard& board = Pasteboard::generalPasteboard();
        board.setText(QStringLiteral("from the shell"));
        EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), QStringLiteral("from the shell"));
        // Changing the platform's text directly does not touch the pending text, which is returned
        // until clear() drops it. clear() leaves the platform's text alone.
        ui::Pasteboard::generalPasteboard().setString(QStringLiteral("changed meanwhile"));
        EXPECT_EQ(board.plainText(), QStringLiteral("from the shell"));
        board.clear();
        EXPECT_EQ(board.plainText(), QStringLiteral("changed meanwhile"));
        EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), QStringLiteral("changed meanwhile"));
        board.writePlainText(QString());
        EXPECT_EQ(board.plainText(), QStringLiteral(""));
        // Qt counts a null string as equal to an empty one, so the comparison above cannot tell
        // them apart.
        EXPECT_FALSE(board.plainText().isNull());
        board.writeURL(QUrl(QStringLiteral("http://example.org/a")));
        EXPECT_EQ(ui::Pasteboard::generalPasteboard().url(), QUrl(QStringLiteral("http://example.org/a")));
    });
}

TEST_F(PasteboardTest, AnEngineCopyReachesTheGeneralPasteboardAndShellTextPastesIntoAField)
{
    CWebView* window = open();
    ASSERT_TRUE(load(window, "<body><p id='p'>copy these words</p><input id='f'></body>"));
    // Emptied first, so that text left from before cannot end the wait for the page's copy.
    ui::Pasteboard::generalPasteboard().setString(QString());
    onEngine([&] {
        Pasteboard::generalPasteboard().clear();
        Pasteboard::generalPasteboard().installClipboardBridge();
        WebPageVq* page = window->page();
        page->mainFrame()->evaluateJavaScript(
            "var r = document.createRange(); r.selectNodeContents(document.getElementById('p'));"
            "getSelection().removeAllRanges(); getSelection().addRange(r);");
        page->triggerAction(QWebPage::Copy);
        ASSERT_TRUE(serveEngineUntil([] { return !ui::Pasteboard::generalPasteboard().string().isEmpty(); }));
        EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), QStringLiteral("copy these words"));

        Pasteboard::generalPasteboard().setText(QStringLiteral("typed elsewhere"));
        // pasteInto() is given a page and no field, so the field needs the focus to receive the
        // text.
        page->mainFrame()->evaluateJavaScript("document.getElementById('f').focus()");
        Pasteboard::generalPasteboard().pasteInto(*page);
        EXPECT_EQ(page->mainFrame()->evaluateJavaScript("document.getElementById('f').value").toString(),
            QStringLiteral("typed elsewhere"));
        // Setting the clipboard for the paste is not a copy of the page's.
        EXPECT_EQ(ui::Pasteboard::generalPasteboard().string(), QStringLiteral("typed elsewhere"));
        // The board is shared, and pending text left on it would hide the platform's text from a
        // later test.
        Pasteboard::generalPasteboard().clear();
    });
}

} // namespace
