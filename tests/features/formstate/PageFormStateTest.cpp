/*
 * Collects the state of a page's controls after scripts have changed them and compares it with the
 * expected map of ids to texts. Each test loads markup into a tab and calls collect(), which runs
 * an optional script, names the element acted on and fills the shared PageFormState. The results
 * are then read from that object, where a new collection replaces the one before.
 */
#include "features/formstate/PageFormState.h"

#include "tests/port/PortTestSupport.h"

#include <QWebElement>
#include <gtest/gtest.h>

namespace {

using namespace porttest;

// Holds controls that must be reported beside ones that must not: text fields and a text area
// nobody changed, a multiple list with nothing selected and a field without an id. Two elements
// share the id dup, and the one that comes first is not a control.
const char kControls[] = R"(<html><body>
<input type="checkbox" id="c1" checked><input type="checkbox" id="c2">
<input type="radio" name="r" id="r1" checked><input type="radio" name="r" id="r2">
<input type="text" id="never"><input type="text" id="same" value="v"><input type="text" id="typed" value="v">
<input type="text" id="cleared"><textarea id="t1">old</textarea><textarea id="t2">keep</textarea>
<select id="none"><option>a</option><option>b</option></select>
<select id="single"><option>a</option><option>b</option></select>
<select id="empty" multiple><option>a</option></select>
<select id="grouped" multiple><optgroup label="g"><option>a</option><option>b</option><option>c</option></optgroup></select>
<select id="plain" multiple><option>a</option><option>b</option><option>c</option></select>
<div id="d"><input type="text" class="inner"><select id="s1"><option>x</option></select></div>
<p><span class="lost">no id</span></p>
<p id="dup"></p><input type="text" id="dup" value="w">
</body></html>)";

class PageFormStateTest : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        window = open();
    }
    // Runs a script, then collects with the element the selector names as acted on.
    bool collect(const QString& script, const QString& acting = QString(), const QString& event = QString(), bool reader = false)
    {
        bool ok = false;
        onEngine([&] {
            QWebFrame* frame = window->page()->mainFrame();
            if (!script.isEmpty())
                frame->documentElement().evaluateJavaScript(script);
            // Stays without an element when no selector is given, which collects the controls
            // without any client action.
            PageFormState::Action action;
            if (!acting.isEmpty())
                action = { frame->findFirstElement(acting), event };
            // The callback puts the id it is asked about into its answer, so a test can see which
            // page was looked up.
            ok = state.collect(frame, action, reader, [](const QString& id) { return QStringLiteral("info of ") + id; });
        });
        return ok;
    }

    CWebView* window = nullptr;
    // Declared before state because members are initialised in that order and state is built from
    // it.
    QString uploadRef = QStringLiteral("upload://42");
    PageFormState state { uploadRef };
};

TEST_F(PageFormStateTest, ControlsAreReportedByTheirKind)
{
    ASSERT_TRUE(load(window, QString::fromLatin1(kControls)));
    ASSERT_TRUE(collect(QStringLiteral(
        "document.getElementById('typed').value = 'new'; document.getElementById('t1').value = 'changed';"
        "document.getElementById('none').selectedIndex = -1; document.getElementById('single').selectedIndex = 1;"
        "var g = document.getElementById('grouped'); g.options[0].selected = true; g.options[2].selected = true;"
        "var p = document.getElementById('plain'); p.options[0].selected = true; p.options[2].selected = true;")));
    // A box reports "check" or "n", while an unselected radio button reports "on". Both multiple
    // lists have their first and third option selected, but inside a group the label takes a
    // position too, so 0 and 2 become 1 and 3. A single list shows its first option from the
    // start, hence "0" for s1.
    const QMap<QString, QString> expected = {
        { "c1", "check" }, { "c2", "n" }, { "r1", "check" }, { "r2", "on" }, { "typed", "new" }, { "t1", "changed" },
        { "none", "-1" }, { "single", "1" }, { "grouped", "1,3" }, { "plain", "0,2" }, { "s1", "0" },
    };
    EXPECT_EQ(state.controls(), expected);
    EXPECT_TRUE(state.clientActions().isEmpty());
}

TEST_F(PageFormStateTest, TheActedOnElementIsNamedByTheNearestId)
{
    ASSERT_TRUE(load(window, QString::fromLatin1(kControls)));
    const struct {
        const char* acting;
        const char* event;
        // A change of a list is reported as a click. The text field has no id, so the enclosing d
        // is named and the event keeps its name. Nothing around the last element has an id, so
        // collect() fails.
        const char* action; // null: refused
    } cases[] = {
        { "#s1", "change", "s1.click" },
        { "#c1", "click", "c1.click" },
        { ".inner", "change", "d.change" },
        { ".lost", "click", nullptr },
    };
    for (const auto& c : cases) {
        const bool ok = collect(QString(), QString::fromLatin1(c.acting), QString::fromLatin1(c.event));
        EXPECT_EQ(ok, c.action != nullptr) << c.acting;
        // Only an accepted action is looked at, since after a refusal there is no name to compare.
        if (c.action) {
            EXPECT_EQ(state.clientActions().value(QStringLiteral("clientAction")), QString::fromLatin1(c.action)) << c.acting;
        }
    }
}

TEST_F(PageFormStateTest, InReaderModeOnlyTheActedOnPageCounts)
{
    ASSERT_TRUE(load(window, QStringLiteral(
        "<html><body><div id='vq_page_0'><input type='checkbox' id='a'></div>"
        "<div id='VQ_PAGE_1'><input type='checkbox' id='b' checked><span><input type='checkbox' id='go'></span></div>"
        "<input type='checkbox' id='outside'></body></html>")));
    // The box acted on lies in the second page, whose id is matched ignoring case. The box a
    // belongs to the other page and is left out. go reports "n" because the event is only named
    // here and no click takes place.
    ASSERT_TRUE(collect(QString(), QStringLiteral("#go"), QStringLiteral("click"), true));
    EXPECT_EQ(state.controls(), (QMap<QString, QString> { { "b", "check" }, { "go", "n" } }));
    EXPECT_EQ(state.pageInfo(), QStringLiteral("info of VQ_PAGE_1"));
    // An element in no page is still accepted, but gives no controls and no page information. The
    // values of the collection before must not linger.
    ASSERT_TRUE(collect(QString(), QStringLiteral("#outside"), QStringLiteral("click"), true));
    EXPECT_TRUE(state.controls().isEmpty());
    EXPECT_TRUE(state.pageInfo().isEmpty());
}

} // namespace
