#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/Touch.h"

#include <QRect>
#include <QString>

class VqWebView;
struct InputMethodRecord;

// A tab's input: pointer and key events for the engine window, the input
// field overlay's side of the engine's focused field, and keeping that
// field above the keyboard. Main thread.
class TabInput {
public:
    explicit TabInput(VqWebView& tab);

    // Pointer and key events.
    void handleSingleTouch(ui::TouchPhase phase, ui::Point location, int tapCount);
    void handleDoubleTap(ui::Point location);
    void handleLongPressGesture(ui::Point location);
    // Engine event kind of a touch phase.
    static int eventKindOf(ui::TouchPhase phase);
    void handleKeyEvent(int key);
    void insertTextToCore(const QString& text);

    // The input field overlay.
    void setInputMethodState(const InputMethodRecord& state);
    void checkInputRectChange();
    void resetInputField();
    QRect getInputRect();
    void updateInputRect();
    void noticeKeyboardHide();
    void resetInputFieldForSwitch();

    // Keyboard avoidance.
    void needScroll(ui::Size keyboard);
    void resetScroll(ui::Size keyboard, double fieldWidth);
    bool isShiftedForKeyboard() const { return m_needReset; }
    double keyboardShift() const { return m_offsetY; }

private:
    void sendEvent(int kind, ui::Point location, int clicks, int flags);

    VqWebView& m_tab;
    ui::Point m_oldScrollPos;
    bool m_needReset = false;
    double m_offsetY = 0;
};
