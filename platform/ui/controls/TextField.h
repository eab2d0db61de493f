#pragma once
#include <QString>
#include <QStringList>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/TextEditor.h"
#include "platform/ui/controls/TextFieldDelegate.h"
#include "platform/ui/controls/TextInputTraits.h"

namespace ui {

inline const char* const TextFieldTextDidChangeNotification = "UITextFieldTextDidChangeNotification";

// The tablet's numbering.
enum class TextBorderStyle { None = 0, Line = 1, Bezel = 2, RoundedRect = 3 };
// When the clear button and the left and right views show.
enum class TextFieldViewMode { Never = 0, WhileEditing = 1, UnlessEditing = 2, Always = 3 };
enum class ContentVerticalAlignment { Center = 0, Top = 1, Bottom = 2, Fill = 3 };

// One line of editable text. A tap makes it first responder (the keyboard
// shows); typed text and backspaces go through the delegate's
// should-change question with the range they replace; Return asks
// should-return. Editing-changed actions follow every applied change.
class TextField : public Control {
public:
    explicit TextField(const Rect& frame = {});
    ~TextField() override;

    TextFieldDelegate* delegate() const { return m_delegate; }
    void setDelegate(TextFieldDelegate* delegate) { m_delegate = delegate; }

    QString text() const { return m_editor.buffer().text(); }
    // Set in code: no delegate question, no editing-changed event.
    void setText(const QString& text);
    TextRange selectedRange() const { return m_editor.buffer().selection(); }
    void setSelectedRange(TextRange range);
    QString placeholder() const { return m_placeholder; }
    void setPlaceholder(const QString& text) { m_placeholder = text; setNeedsDisplay(); }
    Font font() const { return m_font; }
    void setFont(const Font& font) { m_font = font; keepCaretInView(); }
    Color textColor() const { return m_textColor; }
    void setTextColor(const Color& color) { m_textColor = color; setNeedsDisplay(); }
    TextAlignment textAlignment() const { return m_alignment; }
    void setTextAlignment(TextAlignment alignment) { m_alignment = alignment; setNeedsDisplay(); }
    TextBorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(TextBorderStyle style) { m_borderStyle = style; setNeedsDisplay(); }
    ContentVerticalAlignment contentVerticalAlignment() const { return m_verticalAlignment; }
    void setContentVerticalAlignment(ContentVerticalAlignment a) { m_verticalAlignment = a; setNeedsDisplay(); }
    bool adjustsFontSizeToFitWidth() const { return m_adjustsFontSize; }
    void setAdjustsFontSizeToFitWidth(bool on) { m_adjustsFontSize = on; }
    double minimumFontSize() const { return m_minimumFontSize; }
    void setMinimumFontSize(double size) { m_minimumFontSize = size; }
    bool clearsOnBeginEditing() const { return m_clearsOnBegin; }
    void setClearsOnBeginEditing(bool on) { m_clearsOnBegin = on; }

    TextFieldViewMode clearButtonMode() const { return m_clearButtonMode; }
    void setClearButtonMode(TextFieldViewMode mode) { m_clearButtonMode = mode; setNeedsDisplay(); }
    // Shown now: by its mode, and only over some text.
    bool isClearButtonShown() const;
    View* leftView() const { return m_leftView.get(); }
    void setLeftView(RefPtr<View> view);
    TextFieldViewMode leftViewMode() const { return m_leftViewMode; }
    void setLeftViewMode(TextFieldViewMode mode);
    View* rightView() const { return m_rightView.get(); }
    void setRightView(RefPtr<View> view);
    TextFieldViewMode rightViewMode() const { return m_rightViewMode; }
    void setRightViewMode(TextFieldViewMode mode);

    // Keyboard traits.
    TextInputTraits& traits() { return m_traits; }
    const TextInputTraits& traits() const { return m_traits; }
    KeyboardType keyboardType() const { return m_traits.keyboardType; }
    void setKeyboardType(KeyboardType type) { m_traits.keyboardType = type; }
    ReturnKeyType returnKeyType() const { return m_traits.returnKeyType; }
    void setReturnKeyType(ReturnKeyType type) { m_traits.returnKeyType = type; }
    bool isSecureTextEntry() const { return m_traits.secureTextEntry; }
    void setSecureTextEntry(bool on) { m_traits.secureTextEntry = on; setNeedsDisplay(); }
    TextAutocorrectionType autocorrectionType() const { return m_traits.autocorrectionType; }
    void setAutocorrectionType(TextAutocorrectionType type) { m_traits.autocorrectionType = type; }
    TextAutocapitalizationType autocapitalizationType() const { return m_traits.autocapitalizationType; }
    void setAutocapitalizationType(TextAutocapitalizationType type) { m_traits.autocapitalizationType = type; }

    bool isEditing() const { return m_editing; }
    // While editing, the text scrolls sideways to keep the caret in its
    // rectangle: how far it is moved to the left, in points.
    double textScroll() const;
    // The caret where it is drawn, in the field's own coordinates; empty
    // when not editing or when a range is selected.
    Rect caretRect() const;

    // Geometry; subclasses move the text by overriding the rectangles.
    virtual Rect borderRectForBounds(const Rect& bounds) const { return bounds; }
    virtual Rect textRectForBounds(const Rect& bounds) const;
    virtual Rect editingRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect placeholderRectForBounds(const Rect& bounds) const { return textRectForBounds(bounds); }
    virtual Rect clearButtonRectForBounds(const Rect& bounds) const;
    virtual Rect leftViewRectForBounds(const Rect& bounds) const;
    virtual Rect rightViewRectForBounds(const Rect& bounds) const;

    // Edit menu: the actions shown are those canPerformAction allows.
    virtual bool canPerformAction(const QString& action, Responder* sender) const;
    QStringList editMenuActions() const;
    // Runs an allowed action (cut through the delegate's question); false
    // when refused or when it did nothing.
    bool performEditAction(const QString& action);

    // Responder.
    bool canBecomeFirstResponder() const override;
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
    bool viewShown(TextFieldViewMode mode) const;
    void updateSideViews();
    void keepCaretInView();
    // The caret's distance from the text's start, in points.
    double caretAdvance() const;
    QString shownText() const;
    bool shouldChange(TextRange range, const QString& replacement);
    void changed();
    void clear();

    TextFieldDelegate* m_delegate = nullptr;
    TextEditor m_editor;
    QString m_placeholder;
    Font m_font = Font::systemFontOfSize(12);
    Color m_textColor = blackColor();
    TextAlignment m_alignment = TextAlignment::Left;
    TextBorderStyle m_borderStyle = TextBorderStyle::None;
    ContentVerticalAlignment m_verticalAlignment = ContentVerticalAlignment::Top;
    bool m_adjustsFontSize = false;
    double m_minimumFontSize = 0;
    bool m_clearsOnBegin = false;
    TextFieldViewMode m_clearButtonMode = TextFieldViewMode::Never;
    RefPtr<View> m_leftView, m_rightView;
    TextFieldViewMode m_leftViewMode = TextFieldViewMode::Never;
    TextFieldViewMode m_rightViewMode = TextFieldViewMode::Never;
    TextInputTraits m_traits;
    bool m_editing = false;
    // Worked out when next asked (fonts need the GUI), from where it stood.
    mutable double m_textScroll = 0;
    mutable bool m_textScrollStale = false;
    bool m_leavingWindow = false;
};

} // namespace ui
