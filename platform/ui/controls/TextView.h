/*
 * Holds the state of a multi-line text view and the hooks it overrides. The text and the selection
 * live in the editor's buffer, so the accessors read them from there and the view keeps no copy
 * that could fall out of step. Font, color, alignment and keyboard traits belong to the view. The
 * responder overrides start and stop editing, and the two flags at the end record how far that has
 * got.
 */
#pragma once
#include <QString>
#include <QStringList>

#include "platform/ui/Font.h"
#include "platform/ui/controls/ScrollView.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextInputTraits.h"
#include "platform/ui/controls/TextViewDelegate.h"

namespace ui {

// Posted from changed() after the delegate has heard textViewDidChange.
inline const char* const TextViewTextDidChangeNotification = "UITextViewTextDidChangeNotification";

// Several lines of editable text that scroll. A tap on an editable view makes
// it first responder; Return types a line break, through the delegate's
// should-change question like any other text. The content size follows the
// wrapped text.
class TextView : public ScrollView {
public:
    explicit TextView(const Rect& frame = {});
    ~TextView() override;

    TextViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextViewDelegate* delegate);

    QString text() const { return m_editor.buffer().text(); }
    void setText(const QString& text);
    TextRange selectedRange() const { return m_editor.buffer().selection(); }
    void setSelectedRange(TextRange range);
    Font font() const { return m_font; }
    void setFont(const Font& font);
    Color textColor() const { return m_textColor; }
    // Color and alignment don't affect wrapping, so a repaint is enough; the font setter also has
    // to measure again.
    void setTextColor(const Color& color) { m_textColor = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; setNeedsDisplay(); }
    bool isEditable() const { return m_editable; }
    void setEditable(bool on);

    // Writes through this reference or the setters below only store the value. The traits are
    // passed to the keyboard when editing begins, so set them before that.
    TextInputTraits& traits() { return m_traits; }
    const TextInputTraits& traits() const { return m_traits; }
    KeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(KeyboardType type) { m_traits.keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_traits.returnKeyType = type; }
    TextAutocorrectionType autocorrectionType() const { return m_traits.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_traits.autocorrectionType = type; }
    TextAutocapitalizationType autocapitalizationType() const { return m_traits.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_traits.autocapitalizationType = type; }

    bool isEditing() const { return m_editing; }

    // The one gate for edit actions: both the menu list and performEditAction go through it.
    virtual bool canPerformAction(const QString& action, Responder* sender) const;
    QStringList editMenuActions() const;
    bool performEditAction(const QString& action);

    // Only the start of editing depends on this; setEditable(false) has to end a session already
    // running.
    bool canBecomeFirstResponder() const override { return m_editable; }
    bool canResignFirstResponder() const override;
    bool becomeFirstResponder() override;
    void insertText(const QString& text) override;
    void deleteBackward() override;
    bool hasText() const override { return !text().isEmpty(); }

    void touchesEnded(const TouchList& touches, Event& event) override;
    void willMoveToWindow(Window* newWindow) override;
    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

protected:
    void didBecomeFirstResponder() override;
    void didResignFirstResponder() override;

private:
    void changed();
    void updateContentSize();

    // Not owned, may be null. It must be cleared or replaced before the delegate is destroyed.
    TextViewDelegate* m_delegate = nullptr;
    // Its callbacks capture this view's address.
    TextEditor m_editor;
    Font m_font = Font::systemFontOfSize(12);
    Color m_textColor = blackColor();
    TextAlignment m_alignment = TextAlignment::Left;
    bool m_editable = true;
    TextInputTraits m_traits;
    // True from the start of didBecomeFirstResponder to the start of didResignFirstResponder.
    bool m_editing = false;
    // True only while willMoveToWindow resigns, where it overrules a delegate that refuses to end
    // editing.
    bool m_leavingWindow = false;
};

} // namespace ui
