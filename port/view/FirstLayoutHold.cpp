/*
 * Keeps callbacks from a commit until the document is both laid out and zoomed, in either order,
 * or the timer runs out, then calls them in the order they came. The registered wait object leads
 * from a frame to the hold of its page.
 */
#include "port/view/FirstLayoutHold.h"

#include "net/transaction/IFirstLayoutWait.h"
#include "port/view/FrameViewState.h"

#include <QWebFrame>
#include <QWebPage>
#include <utility>

namespace {

// A main frame's deliveries wait on its page's view state; other frames' never.
class MainFrameLayoutWait final : public IFirstLayoutWait {
public:
    // goOn is kept only when this returns true.
    bool holdUntilFirstLayout(const QObject* object, std::function<void()> goOn) override
    {
        const auto* frame = qobject_cast<const QWebFrame*>(object);
        if (!frame || frame->parentFrame() || !frame->page())
            return false;
        auto* state = frame->page()->findChild<FrameViewState*>(QString(), Qt::FindDirectChildrenOnly);
        return state && state->firstLayoutHold().hold(std::move(goOn));
    }
};

} // namespace

FirstLayoutHold::FirstLayoutHold()
    : m_timer(this, &FirstLayoutHold::timerFired)
{
}

FirstLayoutHold::~FirstLayoutHold()
{
    end();
}

void FirstLayoutHold::committed()
{
    // A commit during a wait starts the wait afresh and leaves the callbacks already held in the
    // list.
    m_waiting = true;
    m_laidOut = false;
    m_zoomed = false;
    m_timer.startOneShot(kLongestSeconds);
}

void FirstLayoutHold::laidOut()
{
    m_laidOut = true;
    if (m_zoomed)
        end();
}

void FirstLayoutHold::zoomed()
{
    m_zoomed = true;
    if (m_laidOut)
        end();
}

void FirstLayoutHold::end()
{
    m_waiting = false;
    m_timer.stop();
    std::vector<std::function<void()>> held;
    // The list is emptied and the flag cleared before the calls, so a callback that calls hold()
    // cannot change the list being walked.
    held.swap(m_held);
    for (auto& goOn : held)
        goOn();
}

bool FirstLayoutHold::hold(std::function<void()> goOn)
{
    if (!m_waiting)
        return false;
    m_held.push_back(std::move(goOn));
    return true;
}

void FirstLayoutHold::registerWaits()
{
    static MainFrameLayoutWait wait;
    if (!IFirstLayoutWait::current())
        IFirstLayoutWait::setCurrent(&wait);
}
