/*
 * Loads one page on the engine thread and asks, element by element, whether a click may focus it.
 * A mouse handler or the marker attribute makes a plain div focusable, unless the page opts out.
 */
#include "port/util/ClickFocus.h"
#include "tests/engine/network/PageRun.h"

#include <QWebElement>
#include <gtest/gtest.h>

namespace {

TEST(ClickFocus, HandlersMakeElementsFocusableUnlessThePageOptsOut)
{
    transtest::onEngineThread([] {
        enginetest::PageRun run;
        ASSERT_TRUE(run.setHtml("<div id=click onclick='1'>a</div>"
                                "<div id=down onmousedown='1'>b</div>"
                                "<div id=marked vq-click>c</div>"
                                "<div id=out onclick='1' vq-nofocusable=true>d</div>"
                                "<div id=caps onclick='1' vq-nofocusable=TRUE>e</div>"
                                "<div id=empty onclick='1' vq-nofocusable>f</div>"
                                "<div id=plain>g</div>",
            QUrl("http://focus.test/")));
        struct Case {
            const char* id;
            bool focusable;
        };
        // The opt-out counts just for the exact value "true": "TRUE" and an attribute without a
        // value leave the element focusable, as "#caps" and "#empty" show.
        const Case cases[] = {
            { "#click", true }, { "#down", true }, { "#marked", true }, { "#out", false },
            { "#caps", true }, { "#empty", true }, { "#plain", false },
        };
        for (const Case& c : cases)
            EXPECT_EQ(isClickFocusable(run.page->mainFrame()->findFirstElement(c.id)), c.focusable) << c.id;
    });
}

} // namespace
