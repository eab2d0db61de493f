#pragma once
#include <QString>

#include "platform/ui/Touch.h"

namespace ui {

class Event;

// Keys the keyboard model delivers besides typed text.
enum class Key { Return, Backspace, Tab, Escape, Left, Right, Up, Down };

// The responder chain: touches a view does not handle go to its next
// responder (its view controller, then its superview, the window, the
// application). Text input goes to the first responder.
class Responder : public platform::RefCounted {
public:
    virtual Responder* nextResponder() const { return nullptr; }

    // Default: pass to the next responder.
    virtual void touchesBegan(const TouchList& touches, Event& event);
    virtual void touchesMoved(const TouchList& touches, Event& event);
    virtual void touchesEnded(const TouchList& touches, Event& event);
    virtual void touchesCancelled(const TouchList& touches, Event& event);

    virtual bool canBecomeFirstResponder() const { return false; }
    virtual bool canResignFirstResponder() const { return true; }
    // Make this the first responder of the key window; false when refused.
    virtual bool becomeFirstResponder();
    virtual bool resignFirstResponder();
    bool isFirstResponder() const;

    // Keyboard input of the first responder; default: ignored.
    virtual void insertText(const QString& text) { }
    virtual void deleteBackward() { }
    virtual void keyPressed(Key key) { }
    virtual bool hasText() const { return false; }

    static Responder* firstResponder();

protected:
    // Called when the first responder changes to or from this object.
    virtual void didBecomeFirstResponder() { }
    virtual void didResignFirstResponder() { }
};

} // namespace ui
