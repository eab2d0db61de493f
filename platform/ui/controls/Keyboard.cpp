/*
 * Keeps track of the input that has the keyboard and announces showing and hiding through
 * notifications; no slide is run here, so each "did" notification follows its "will" at once.
 * attach and detach drive it. A detach during a transfer only sets m_hidePending, which
 * endTransfer settles. m_shownFor fixes the orientation that the posted frames are computed for.
 */
#include "platform/ui/controls/Keyboard.h"

#include "platform/ui/Application.h"
#include "platform/ui/NotificationCenter.h"

namespace ui {

Keyboard::Keyboard()
{
    // Subscribed for the life of the process: the keyboard is never destroyed before exit.
    NotificationCenter::defaultCenter().addObserver(ApplicationDidChangeStatusBarOrientationNotification,
        [this](const Notification&) { interfaceDidRotate(Application::shared().statusBarOrientation()); }, this);
}

Keyboard& Keyboard::shared()
{
    static Keyboard keyboard;
    return keyboard;
}

// In landscape the keyboard is an upright strip along a side edge, because the coordinates stay
// portrait. On a 768 x 1024 screen, Portrait gives (0, 760, 768, 264) on screen and y = 1024 off
// it; LandscapeLeft gives (416, 0, 352, 1024) on screen.
Rect Keyboard::frameFor(InterfaceOrientation orientation, bool onScreen)
{
    const Rect screen = Screen::mainScreen().bounds();
    const double w = screen.width(), h = screen.height();
    switch (orientation) {
    case InterfaceOrientation::Portrait:
        return Rect(0, onScreen ? h - portraitHeight : h, w, portraitHeight);
    case InterfaceOrientation::PortraitUpsideDown:
        return Rect(0, onScreen ? 0 : -portraitHeight, w, portraitHeight);
    case InterfaceOrientation::LandscapeRight:
        // Home button on the right: the interface's bottom is the screen's left edge.
        return Rect(onScreen ? 0 : -landscapeHeight, 0, landscapeHeight, h);
    case InterfaceOrientation::LandscapeLeft:
        return Rect(onScreen ? w - landscapeHeight : w, 0, landscapeHeight, h);
    }
    return {};
}

void Keyboard::post(const char* name, bool showing) const
{
    const Rect on = frameFor(m_shownFor, true), off = frameFor(m_shownFor, false);
    QVariantMap info;
    info.insert(KeyboardFrameBeginUserInfoKey, showing ? off : on);
    info.insert(KeyboardFrameEndUserInfoKey, showing ? on : off);
    info.insert(KeyboardAnimationDurationUserInfoKey, animationDuration);
    NotificationCenter::defaultCenter().post(name, {}, info, this);
}

void Keyboard::attach(Responder* input, const TextInputTraits& traits)
{
    m_input = input;
    m_traits = traits;
    // A new input took over, so a hide left pending by the previous one no longer applies.
    m_hidePending = false;
    // Passing from one input to another while visible changes only the input and traits, and posts
    // nothing.
    if (m_visible)
        return;
    m_visible = true;
    m_shownFor = Application::shared().statusBarOrientation();
    post(KeyboardWillShowNotification, true);
    if (m_observer)
        m_observer(true);
    post(KeyboardDidShowNotification, true);
}

void Keyboard::detach(Responder* input)
{
    // An input that resigns after another has attached must not hide the keyboard of its
    // successor.
    if (input != m_input)
        return;
    m_input = nullptr;
    if (m_transfers > 0) {
        m_hidePending = true;
        return;
    }
    hide();
}

void Keyboard::endTransfer()
{
    // Transfers nest, and only the outermost end may hide: with two open, the first end leaves the
    // count at 1.
    if (m_transfers > 0 && --m_transfers == 0 && m_hidePending && !m_input)
        hide();
    if (m_transfers == 0)
        m_hidePending = false;
}

void Keyboard::hide()
{
    m_hidePending = false;
    if (!m_visible)
        return;
    post(KeyboardWillHideNotification, false);
    // Changed between the two posts, so will-hide observers still find the keyboard visible and
    // did-hide observers do not.
    m_visible = false;
    if (m_observer)
        m_observer(false);
    post(KeyboardDidHideNotification, false);
}

void Keyboard::interfaceDidRotate(InterfaceOrientation orientation)
{
    if (!m_visible || orientation == m_shownFor)
        return;
    post(KeyboardWillHideNotification, false);
    post(KeyboardDidHideNotification, false);
    // Set between the pairs, so the hide frames use the old orientation and the show frames the
    // new one. m_visible stays true throughout, and the visibility observer is not called.
    m_shownFor = orientation;
    post(KeyboardWillShowNotification, true);
    post(KeyboardDidShowNotification, true);
}

void Keyboard::reset()
{
    m_visible = false;
    m_input = nullptr;
    m_traits = {};
    m_transfers = 0;
    m_hidePending = false;
    m_observer = nullptr;
}

} // namespace ui
