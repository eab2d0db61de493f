/*
 * Drives bare recognisers by hand through setState, without a window or touches, and checks the
 * state they settle in and which actions ran. Recognisers come from make(), mostly with an action
 * from an ActionLog that the whole test shares, so a single list shows the order across several of
 * them. Where one recogniser requires another to fail, its start is held back, and the test itself
 * calls resolvePendingState once the other has moved.
 */
#include "platform/ui/controls/GestureRecognizer.h"

#include <gtest/gtest.h>

namespace {

using ui::GestureRecognizer;
using ui::GestureState;

// Records which recogniser's action ran in which state.
struct ActionLog {
    std::vector<std::pair<std::string, GestureState>> entries;
    // The returned action keeps a pointer to this log, so the log must stay in place and outlive
    // the recogniser's last state change. The tests declare it before the recognisers for that
    // reason.
    GestureRecognizer::Action record(std::string name)
    {
        return [this, name](GestureRecognizer& r) { entries.emplace_back(name, r.state()); };
    }
};

std::shared_ptr<GestureRecognizer> make(GestureRecognizer::Action action = {})
{
    return std::make_shared<GestureRecognizer>(std::move(action));
}

TEST(GestureRecognizer, ActionsRunForBeganChangedEndedButNotForFailure)
{
    ActionLog log;
    auto r = make(log.record("r"));
    r->setState(GestureState::Began);
    r->setState(GestureState::Changed);
    r->setState(GestureState::Changed);
    r->setState(GestureState::Ended);
    // Shares the log with r, so an action run for the failure would show up as a fifth entry.
    auto f = make(log.record("f"));
    f->setState(GestureState::Failed);
    EXPECT_EQ(log.entries, (decltype(log.entries){{"r", GestureState::Began}, {"r", GestureState::Changed},
                                                  {"r", GestureState::Changed}, {"r", GestureState::Ended}}));
}

TEST(GestureRecognizer, AllTargetsRunInOrderAndARemovedOneDoesNot)
{
    ActionLog log;
    auto r = make(log.record("first"));
    const int second = r->addTarget(log.record("second"));
    r->addTarget(log.record("third"));
    // Removal goes by the number that addTarget returned. The action given to the constructor
    // counts as a target too and runs first.
    r->removeTarget(second);
    r->setState(GestureState::Ended);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0].first, "first");
    EXPECT_EQ(log.entries[1].first, "third");
}

TEST(GestureRecognizer, WaitsForTheRequiredRecognizerToFailThenBegins)
{
    ActionLog log;
    auto swipe = make(log.record("swipe"));
    auto pan = make(log.record("pan"));
    pan->requireGestureRecognizerToFail(swipe.get());

    pan->setState(GestureState::Began);
    EXPECT_EQ(pan->state(), GestureState::Possible);
    EXPECT_TRUE(pan->hasPendingState());
    // A further state must not slip past the hold. It is not replayed later either: the log below
    // ends up with Began alone.
    pan->setState(GestureState::Changed); // still held
    EXPECT_TRUE(log.entries.empty());

    swipe->setState(GestureState::Failed);
    // Looks at the required recogniser again; now that it has failed, the held Began takes effect
    // and its action runs.
    pan->resolvePendingState();
    EXPECT_EQ(pan->state(), GestureState::Began);
    EXPECT_EQ(log.entries, (decltype(log.entries){{"pan", GestureState::Began}}));
}

TEST(GestureRecognizer, FailsWhenTheRequiredRecognizerRecognizes)
{
    ActionLog log;
    auto swipe = make(log.record("swipe"));
    auto pan = make(log.record("pan"));
    pan->requireGestureRecognizerToFail(swipe.get());
    pan->setState(GestureState::Began);
    swipe->setState(GestureState::Began);
    pan->resolvePendingState();
    EXPECT_EQ(pan->state(), GestureState::Failed);

    auto tap = make(log.record("tap"));
    tap->requireGestureRecognizerToFail(swipe.get());
    // No resolvePendingState is needed here: swipe is already in Began, so the outcome is known
    // and setState fails the tap at once.
    tap->setState(GestureState::Ended); // the other one is already running
    EXPECT_EQ(tap->state(), GestureState::Failed);
    EXPECT_EQ(log.entries, (decltype(log.entries){{"swipe", GestureState::Began}}));
}

TEST(GestureRecognizer, ARequiredRecognizerThatIsGoneOrDisabledDoesNotHoldBack)
{
    auto pan = make();
    {
        auto gone = make();
        // Only a raw pointer is passed, and the test's own shared_ptr ends at the brace. The
        // requirement must therefore cope with a recogniser that no longer exists.
        pan->requireGestureRecognizerToFail(gone.get());
    }
    auto disabled = make();
    disabled->setEnabled(false);
    pan->requireGestureRecognizerToFail(disabled.get());
    pan->requireGestureRecognizerToFail(pan.get()); // ignored
    pan->setState(GestureState::Began);
    EXPECT_EQ(pan->state(), GestureState::Began);
}

struct RefusingDelegate : ui::GestureRecognizerDelegate {
    int asked = 0;
    bool gestureRecognizerShouldBegin(GestureRecognizer&) override { ++asked; return false; }
};

TEST(GestureRecognizer, ADelegateThatRefusesTheStartMakesItFail)
{
    ActionLog log;
    RefusingDelegate delegate;
    auto r = make(log.record("r"));
    r->setDelegate(&delegate);
    r->setState(GestureState::Began);
    EXPECT_EQ(r->state(), GestureState::Failed);
    // One start asks the delegate once; the move to Failed does not ask again.
    EXPECT_EQ(delegate.asked, 1);
    EXPECT_TRUE(log.entries.empty());
}

TEST(GestureRecognizer, DisablingARunningGestureCancelsIt)
{
    ActionLog log;
    auto r = make(log.record("r"));
    r->setState(GestureState::Began);
    r->setEnabled(false);
    EXPECT_EQ(r->state(), GestureState::Cancelled);
    // Unlike a failure, a cancellation does run the action, so a target that saw Began also learns
    // that the gesture stopped.
    EXPECT_EQ(log.entries.back(), (std::pair<std::string, GestureState>{"r", GestureState::Cancelled}));
}

TEST(GestureRecognizer, ResetTrackingReturnsToPossible)
{
    auto r = make();
    r->setState(GestureState::Ended);
    r->resetTracking();
    EXPECT_EQ(r->state(), GestureState::Possible);
    EXPECT_EQ(r->className(), "UIGestureRecognizer");
}

} // namespace
