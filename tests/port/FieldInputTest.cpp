/*
 * Tests the traffic between text fields and the shell's keyboard. In one direction, focusing or
 * leaving a field posts an InputMethodRecord, which the fixture collects from the wrapper. In the
 * other, commands from the shell change the text of the focused field, and script reads the value
 * back. The last test checks the touch measures alone, without a window.
 */
#include "port/fieldinput/WindowFieldInput.h"
#include "port/fieldinput/FieldInputCommands.h"
#include "port/fieldinput/TouchSelectionMetrics.h"
#include "tests/port/PortTestSupport.h"

#include <gtest/gtest.h>

using namespace porttest;

namespace {

// Collects a copy of each InputMethodRecord the wrapper sees. The focus() helper empties the list
// first, so what it returns belongs to that one change of focus.
class FieldInput : public PortTest {
protected:
    void SetUp() override
    {
        PortTest::SetUp();
        wrapper.watch([this](ShellCommand& record) {
            if (record.type == wcmd::InputMethodState) {
                std::lock_guard<std::mutex> lock(mutex);
                records.push_back(*record.payloadAs<InputMethodRecord>());
            }
        });
        window = open();
        onEngine([&] { window->page()->setViewportSize(QSize(400, 400)); });
        ASSERT_TRUE(load(window, QStringLiteral(
            "<input id=t value='old text' style='font-size:15.6px;padding-left:3px;font-family:Courier,monospace'>"
            "<input id=p type=password><textarea id=a></textarea>"
            "<input id=z style='width:0;height:0;padding:0;border:0'><p id=plain>x</p>")));
        records.clear();
    }
    void TearDown() override
    {
        // The watcher uses members of this fixture, so it is removed before the base class tears
        // the rest down.
        wrapper.watch(nullptr);
        PortTest::TearDown();
    }
    std::vector<InputMethodRecord> focus(const char* id)
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            records.clear();
        }
        evaluate(window, QStringLiteral("document.getElementById('%1').focus()").arg(QLatin1String(id)));
        // The record arrives by way of the shell's command, not with the return of the script, so
        // the list is read only after things settle.
        settle();
        std::lock_guard<std::mutex> lock(mutex);
        return records;
    }

    CWebView* window = nullptr;
    std::mutex mutex;
    std::vector<InputMethodRecord> records;
};

} // namespace

TEST_F(FieldInput, FocusingAFieldTellsTheKeyboardWhatItIs)
{
    struct Case {
        const char* id;
        int type, password, multiLine, inputType;
    } cases[] = {
        { "t", 0, 0, 0, 1 },
        { "p", 1, 1, 0, 2 },
        { "a", 0, 0, 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        const auto seen = focus(c.id);
        // Moving straight from one field to the next posts a single record for the new field, with
        // no hiding record in between.
        ASSERT_EQ(seen.size(), 1u);
        const InputMethodRecord& r = seen[0];
        EXPECT_EQ(r.type, c.type);
        EXPECT_EQ(r.active, 1);
        EXPECT_EQ(r.password, c.password);
        EXPECT_EQ(r.multiLine, c.multiLine);
        EXPECT_EQ(r.inputType, c.inputType);
        EXPECT_GT(r.rect.width(), 0);
        EXPECT_GT(r.rect.height(), 0);
        if (c.id[0] == 't') {
            EXPECT_EQ(r.fontSize, 16); // 15.6 rounded
            EXPECT_EQ(r.leftPadding, 3);
            // Only the first name of the style's font list is passed on.
            EXPECT_EQ(r.fontFamily, QStringLiteral("Courier"));
            EXPECT_EQ(r.value, QStringLiteral("old text"));
        }
    }
    EXPECT_TRUE(window->fieldInput().isInputActive());
    // Leaving the fields hides the keyboard with an empty record.
    const auto hidden = focus("plain");
    // A plain paragraph takes no focus of its own, so blurring the active element makes sure that
    // the textarea is left.
    evaluate(window, QStringLiteral("document.activeElement.blur()"));
    settle();
    std::lock_guard<std::mutex> lock(mutex);
    ASSERT_FALSE(records.empty());
    EXPECT_EQ(records.back().active, 0);
    EXPECT_EQ(records.back().type, 0);
    EXPECT_TRUE(records.back().rect.isNull());
    EXPECT_FALSE(window->fieldInput().isInputActive());
}

TEST_F(FieldInput, AZeroSizedFieldPostsNothing)
{
    // With no size, padding or border the field has no area, and then no record comes at all, not
    // even an empty one.
    EXPECT_TRUE(focus("z").empty());
}

TEST_F(FieldInput, ShellTextReplacesOrJoinsTheFieldsText)
{
    focus("t");
    // The steps build on each other, so each command has to settle before the next. Command 34
    // replaces "old text" with "new", 32 adds "er" at the caret, which is now at the end, and 33
    // shows "st" behind it as a composition.
    auto* replace = new FieldTextRequest { QStringLiteral("new"), 10000 };
    EngineCommandQueue::instance().post(command(window, 34, replace));
    settle();
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('t').value")), QStringLiteral("new"));
    EngineCommandQueue::instance().post(command(window, 32, new StringCell { QStringLiteral("er") }));
    settle();
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('t').value")), QStringLiteral("newer"));
    // A composition shows in the field until it is committed.
    EngineCommandQueue::instance().post(command(window, 33, new FieldTextRequest { QStringLiteral("st"), 2 }));
    settle();
    EXPECT_EQ(evaluate(window, QStringLiteral("document.getElementById('t').value")), QStringLiteral("newerst"));
}

TEST(TouchSelectionMetrics, PaddingAndTapToleranceFollowTheScreenScale)
{
    // Both measures grow in step with the scale: 20 and 4 at scale 1 become 40 and 8 at scale 2.
    struct Case {
        float scale;
        int padding, tolerance;
    } cases[] = { { 1, 20, 4 }, { 2, 40, 8 } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        EXPECT_EQ(touchselection::touchPadding(c.scale), c.padding);
        EXPECT_EQ(touchselection::tapTolerance(c.scale), c.tolerance);
        // The squared distance is compared with the squared tolerance.
        EXPECT_TRUE(touchselection::isTap(QPoint(0, 0), QPoint(c.tolerance, 0), c.scale));
        // The limit itself still counts as a tap. At scale 2 a move of (8, 0) gives 64 against 64
        // and passes, while (8, 1) gives 65 and does not.
        EXPECT_FALSE(touchselection::isTap(QPoint(0, 0), QPoint(c.tolerance, 1), c.scale));
    }
}
