#pragma once
#include <QString>
#include <functional>

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Screen.h"
#include "platform/ui/controls/TextInputTraits.h"

namespace ui {

// Notifications the keyboard posts; the user info carries the frames (QRectF)
// in unrotated screen coordinates and the slide's duration in seconds.
inline const char* const KeyboardWillShowNotification = "UIKeyboardWillShowNotification";
inline const char* const KeyboardDidShowNotification = "UIKeyboardDidShowNotification";
inline const char* const KeyboardWillHideNotification = "UIKeyboardWillHideNotification";
inline const char* const KeyboardDidHideNotification = "UIKeyboardDidHideNotification";
inline const char* const KeyboardFrameBeginUserInfoKey = "UIKeyboardFrameBeginUserInfoKey";
inline const char* const KeyboardFrameEndUserInfoKey = "UIKeyboardFrameEndUserInfoKey";
inline const char* const KeyboardAnimationDurationUserInfoKey = "UIKeyboardAnimationDurationUserInfoKey";

// The on-screen keyboard: shown while a text input is first responder, hidden
// when none is. Typed text itself arrives through Window::sendText (SDL text
// input in the presenter, the input driver in tests). Main thread only.
class Keyboard {
public:
    static constexpr double animationDuration = 0.25;
    // The keyboard's thickness in portrait and in landscape.
    static constexpr double portraitHeight = 264;
    static constexpr double landscapeHeight = 352;

    static Keyboard& shared();

    bool isVisible() const { return m_visible; }
    Responder* input() const { return m_input; }
    const TextInputTraits& traits() const { return m_traits; }
    // Where the keyboard sits (onScreen) or slides from, in the screen's
    // portrait coordinates, for an interface orientation.
    static Rect frameFor(InterfaceOrientation orientation, bool onScreen);

    // A text input became first responder: the keyboard shows for it.
    void attach(Responder* input, const TextInputTraits& traits);
    // A text input resigned: the keyboard hides unless another input took over.
    void detach(Responder* input);

    // While a first responder passes to another text input, a detach does not
    // hide the keyboard at once; the end hides it only when no input took over.
    void beginTransfer() { ++m_transfers; }
    void endTransfer();

    // The interface turned while the keyboard is up: it slides away in the old
    // orientation and back in the new one, as the tablet reported it. Called
    // for every turn of the window (the application's orientation notice).
    void interfaceDidRotate(InterfaceOrientation orientation);

    // Told whenever the keyboard shows or hides (the presenter turns SDL text
    // input on and off).
    void setVisibilityObserver(std::function<void(bool visible)> observer) { m_observer = std::move(observer); }

    // Hidden, no input, no observer (tests).
    void reset();

private:
    Keyboard();
    void post(const char* name, bool showing) const;
    void hide();

    bool m_visible = false;
    Responder* m_input = nullptr;
    TextInputTraits m_traits;
    int m_transfers = 0;
    bool m_hidePending = false;
    InterfaceOrientation m_shownFor = InterfaceOrientation::Portrait;
    std::function<void(bool)> m_observer;
};

// Passes the first responder on without the keyboard flickering.
class KeyboardTransfer {
public:
    KeyboardTransfer() { Keyboard::shared().beginTransfer(); }
    ~KeyboardTransfer() { Keyboard::shared().endTransfer(); }
    KeyboardTransfer(const KeyboardTransfer&) = delete;
    KeyboardTransfer& operator=(const KeyboardTransfer&) = delete;
};

} // namespace ui
