/*
 * Renders small pages off screen and reads single pixels or computed styles to check how form
 * controls, selections and system fonts look. Each test body runs on the engine thread, where it
 * loads markup into a fresh page, renders it once and finds the places to sample from the
 * elements' geometry. The night theme and the built-in pictures are process-wide state, so they
 * are set before the render that depends on them, and the fixture puts the day theme back after
 * each test.
 */
#include "engine/style/BuiltinImageStore.h"
#include "engine/style/FormControlStyle.h"
#include "tests/engine/network/PageRun.h"

#include <QFocusEvent>
#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using namespace enginetest;

QImage solid(int size, QColor colour)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(colour);
    return image;
}

// Hands the page a focus-in event directly, so no real window has to hold the keyboard focus. It
// is sent before an element is focused or text is selected, so that the page already counts as
// focused when it is drawn.
void focusPage(WebPageVq& page)
{
    QFocusEvent in(QEvent::FocusIn, Qt::OtherFocusReason);
    page.event(&in);
}

// Differs by at most a few levels per channel (gradient steps, blending).
bool near(QRgb a, QRgb b, int levels = 3)
{
    // Alpha is not compared; a difference of exactly the given number of levels still passes.
    return std::abs(qRed(a) - qRed(b)) <= levels && std::abs(qGreen(a) - qGreen(b)) <= levels
        && std::abs(qBlue(a) - qBlue(b)) <= levels;
}

// Absolute positions keep the controls from moving one another, and the plain white background
// lets the pixels just outside a control be checked. The textarea never gets the focus, so it
// shows the unfocused look beside the text field.
const char* kForm =
    "<body style='margin:0;background:#fff'>"
    "<input id=t value=a style='position:absolute;left:10px;top:10px;width:200px;height:20px'>"
    "<input id=b type=button value=Go style='position:absolute;left:10px;top:60px'>"
    "<select id=s style='position:absolute;left:10px;top:110px'><option>one</option></select>"
    "<input id=c type=checkbox checked style='position:absolute;left:10px;top:160px;width:20px;height:20px'>"
    "<textarea id=a style='position:absolute;left:300px;top:10px;width:100px;height:60px'></textarea>"
    "</body>";

class FormControlStyleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        transtest::onEngineThread([] { FormControlStyle::install(); });
    }
    void TearDown() override
    {
        // The theme is static state and would otherwise carry over into whichever test runs next.
        FormControlStyle::setNightTheme(false);
    }
};

TEST_F(FormControlStyleTest, TextFieldsAreFlatBoxesDayNightAndFocused)
{
    transtest::onEngineThread([] {
        struct Case {
            const char* name;
            bool night;
            bool focused;
            QRgb border;
            QRgb fill;
            QRgb shade;  // first row under the top border
        };
        // The first two rows must stay the unfocused day and night looks, because the loop picks
        // them by index for the control that lacks the focus. At night the focused colours equal
        // the unfocused ones.
        const Case cases[] = {
            { "day", false, false, 0xFF9A9A9A, 0xFFFFFFFF, 0xFFDFDFDF },
            { "night", true, false, 0xFF262939, 0xFF111318, 0xFF0F1115 },
            { "focused", false, true, 0xFF0062C3, 0xFFFFFFA2, 0xFFC5C57D },
            { "night focused", true, true, 0xFF262939, 0xFF111318, 0xFF0F1115 },
        };
        for (const Case& c : cases) {
            // Set before the page is built and drawn, so the whole render uses one theme.
            FormControlStyle::setNightTheme(c.night);
            PageRun run;
            run.page->setViewportSize(QSize(500, 300));
            ASSERT_TRUE(run.setHtml(kForm, QUrl("http://form.test/")));
            if (c.focused) {
                // The page needs the focus as well as the element for the field to be drawn as
                // focused.
                focusPage(*run.page);
                run.page->mainFrame()->findFirstElement("#t").setFocus();
            }
            const QImage image = run.render();
            for (const char* id : { "#t", "#a" }) {
                const QRect g = run.page->mainFrame()->findFirstElement(id).geometry();
                const int midY = g.center().y();
                const bool field = QByteArray(id) == "#t";
                const bool lit = c.focused && field;
                // Despite its name this is the unfocused row of the current theme, so at night it
                // is the night row. Only the focused text field is held to the colours of c
                // itself.
                const Case& day = cases[c.night ? 1 : 0];
                EXPECT_EQ(image.pixel(g.left(), midY), lit ? c.border : day.border) << c.name << id;
                // QRect::right() is left + width - 1, the last column inside the box, so this is
                // the border itself and not the page beside it.
                EXPECT_EQ(image.pixel(g.right(), midY), lit ? c.border : day.border) << c.name << id;
                // Four pixels in from the right edge is past the border and far from the field's
                // single letter, which stands at the left.
                EXPECT_EQ(image.pixel(g.right() - 4, midY), lit ? c.fill : day.fill) << c.name << id;
                EXPECT_EQ(image.pixel(g.center().x(), g.top() + 1), lit ? c.shade : day.shade) << c.name << id;
            }
        }
    });
}

TEST_F(FormControlStyleTest, ButtonsListsAndCheckBoxes)
{
    transtest::onEngineThread([] {
        const QColor marker(200, 10, 20);
        // The picture has a colour used nowhere else on the page, so finding it proves that the
        // store's picture was drawn.
        BuiltinImageStore::instance().setImage(BuiltinImageStore::CheckBoxSelected, solid(6, marker));
        PageRun run;
        run.page->setViewportSize(QSize(500, 300));
        ASSERT_TRUE(run.setHtml(kForm, QUrl("http://form.test/")));
        const QImage image = run.render();
        QWebFrame* frame = run.page->mainFrame();

        // Button: the gradient inside a border, over a two-strip shadow.
        const QRect b = frame->findFirstElement("#b").geometry();
        const int x = b.center().x();
        // Edges are flat colours and compared exactly; gradient and shadow rows go through near().
        EXPECT_EQ(image.pixel(b.left(), b.center().y()), 0xFF9A9A9Au);
        EXPECT_TRUE(near(image.pixel(x, b.top() + 1), 0xFFEEEEEE)) << std::hex << image.pixel(x, b.top() + 1);
        EXPECT_TRUE(near(image.pixel(x, b.bottom() - 1), 0xFFDADADA)) << std::hex << image.pixel(x, b.bottom() - 1);
        // bottom() is the last row of the button, so + 1 and + 2 are the two shadow strips below
        // it and + 3 is the page's white again.
        EXPECT_TRUE(near(image.pixel(x, b.bottom() + 1), 0xFFDADADA)) << std::hex << image.pixel(x, b.bottom() + 1);
        EXPECT_TRUE(near(image.pixel(x, b.bottom() + 2), 0xFFF2F2F2)) << std::hex << image.pixel(x, b.bottom() + 2);
        EXPECT_EQ(image.pixel(x, b.bottom() + 3), 0xFFFFFFFFu);

        // List: an arrow in its own colour inside the right-hand area.
        const QRect s = frame->findFirstElement("#s").geometry();
        // Counts exact matches in the last twenty columns, each comparison adding 0 or 1. A
        // minimum of three leaves the arrow's precise shape open.
        int arrowPixels = 0;
        for (int ax = s.right() - 20; ax < s.right(); ++ax)
            for (int ay = s.top(); ay < s.bottom(); ++ay)
                arrowPixels += image.pixel(ax, ay) == 0xFF1B1A1Au;
        EXPECT_GE(arrowPixels, 3);
        EXPECT_EQ(image.pixel(s.left(), s.center().y()), 0xFF9A9A9Au);

        // Check box: the selected picture, at its own size in the centre.
        const QRect c = frame->findFirstElement("#c").geometry();
        // A 6 pixel picture centred in a 20 pixel box leaves 7 pixels free on each side, so the
        // centre shows the marker while the pixel next to the corner does not. A picture stretched
        // over the box would fail the second check.
        EXPECT_EQ(QColor(image.pixel(c.center())), marker);
        EXPECT_NE(QColor(image.pixel(c.left() + 1, c.top() + 1)), marker);
    });
}

TEST_F(FormControlStyleTest, SelectionsTakeTheApplicationColours)
{
    transtest::onEngineThread([] {
        PageRun run;
        run.page->setViewportSize(QSize(300, 100));
        ASSERT_TRUE(run.setHtml("<body style='margin:0'><p style='font-size:40px;margin:0'>MMMM</p></body>", QUrl("http://form.test/")));
        // Focus comes before the selection, since an engine may paint a selection differently in a
        // page without focus.
        focusPage(*run.page);
        run.page->triggerAction(QWebPage::SelectAll);
        const QImage image = run.render();
        int selected = 0;
        // The area covers the start of the 40 pixel text. Glyphs hide part of the background, so
        // the test asks for more than 100 matching pixels out of 4000 and not for a fixed pattern.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 100; ++x)
                selected += near(image.pixel(x, y), qRgb(181, 213, 255), 1); // the engine's blend rounds
        EXPECT_GT(selected, 100);
    });
}

TEST_F(FormControlStyleTest, SystemFontKeywordsAndTheCheckBoxBaseline)
{
    transtest::onEngineThread([] {
        PageRun run;
        run.page->setViewportSize(QSize(300, 200));
        ASSERT_TRUE(run.setHtml("<body style='margin:0'>"
                                "<p id=menu style='font:menu'>a</p><p id=caption style='font:small-caption'>b</p>"
                                "<p id=control style='font:-webkit-small-control'>c</p>"
                                "<div style='font:20px sans-serif'>x<input type=checkbox id=c style='margin:3px;width:14px;height:14px'>"
                                "<span id=base style='display:inline-block;width:0;height:0'></span></div></body>",
            QUrl("http://form.test/")));
        for (const char* id : { "#menu", "#caption", "#control" }) {
            const QWebElement e = run.page->mainFrame()->findFirstElement(id);
            EXPECT_EQ(e.styleProperty("font-size", QWebElement::ComputedStyle), "14px") << id;
            EXPECT_EQ(e.styleProperty("font-weight", QWebElement::ComputedStyle), "normal") << id;
        }
        // A check box stands on the line's baseline at its height plus its
        // top margin, less 2.
        const QRect box = run.page->mainFrame()->findFirstElement("#c").geometry();
        // An empty inline-block of zero height sits with its bottom edge on the baseline, so its y
        // is the baseline's y.
        const int baseline = run.page->mainFrame()->findFirstElement("#base").geometry().y();
        // Measured from the top margin edge, 3 pixels above the box. At a height of 14 that gives
        // 3 + 14 - 2 = 15, so the box reaches 2 pixels below the baseline.
        EXPECT_EQ(baseline - (box.y() - 3), 3 + box.height() - 2);
    });
}

TEST(FormControlStyleSizes, ListRightPaddingFollowsTheFontSize)
{
    // The padding exceeds the font size by 8 at 12 and 20 but by 12 at 22, so the extra space is
    // not one constant.
    EXPECT_EQ(FormControlStyle::menuListRightPadding(12), 20);
    EXPECT_EQ(FormControlStyle::menuListRightPadding(20), 28);
    EXPECT_EQ(FormControlStyle::menuListRightPadding(22), 34);
}

} // namespace
