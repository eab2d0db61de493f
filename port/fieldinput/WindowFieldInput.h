#pragma once
#include <QString>

class CWebView;

// The engine window's focused-field input: the keyboard and input-method
// state of its page, typed and composed text, and editing started or
// stopped (engine commands 32 to 34). Engine thread.
class WindowFieldInput {
public:
    explicit WindowFieldInput(CWebView& window)
        : m_window(window)
    {
    }
    WindowFieldInput(const WindowFieldInput&) = delete;
    WindowFieldInput& operator=(const WindowFieldInput&) = delete;

    bool isInputActive() const;
    bool isKeyboardShown() const;
    void insertText(const QString& text);                        // 32
    void setMarkedText(const QString& text, int selectionStart); // 33
    void setFieldText(const QString& text, int code);            // 34: 10000 replaces
    void startEditingFocusedField();
    void stopEditing();
    void setInputMode(bool show, int type);
    // After the page changed: when the edited field moved or changed size,
    // the shell lays its overlay over it again (command 98).
    void checkFocusRing();
    void setKeyboardShown(bool shown);
    bool isFocusedPasswordField();

private:
    CWebView& m_window;
};
