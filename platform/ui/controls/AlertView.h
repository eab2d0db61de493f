#pragma once
#include "platform/ui/controls/DialogButton.h"
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/TouchCatcherView.h"

namespace ui {

class AlertView;

class AlertViewDelegate {
public:
    virtual ~AlertViewDelegate() = default;
    virtual void willPresentAlertView(AlertView&) { }
    virtual void didPresentAlertView(AlertView&) { }
    virtual void alertViewClickedButtonAtIndex(AlertView&, int index) { }
    virtual void alertViewWillDismissWithButtonIndex(AlertView&, int index) { }
    virtual void alertViewDidDismissWithButtonIndex(AlertView&, int index) { }
};

// A modal message with buttons over the key window. show() returns at once:
// the answer comes later through the delegate, so the run loop keeps running.
// The cancel button (if any) has index 0, the other buttons follow in order.
// The message label carries tag 1, so added subviews can be placed by it.
class AlertView : public View {
public:
    static constexpr double Width = 284;
    static constexpr int MessageTag = 1;

    AlertView(const QString& title, const QString& message, AlertViewDelegate* delegate,
              const QString& cancelButtonTitle = {}, const QStringList& otherButtonTitles = {});
    ~AlertView() override;

    AlertViewDelegate* delegate() const { return m_delegate; }
    void setDelegate(AlertViewDelegate* delegate) { m_delegate = delegate; }
    QString title() const { return m_titleLabel->text(); }
    void setTitle(const QString& title);
    QString message() const { return m_messageLabel->text(); }
    void setMessage(const QString& message);
    Label* messageLabel() const { return m_messageLabel.get(); }

    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return m_buttons.count(); }
    QString buttonTitleAtIndex(int index) const { return m_buttons.titleAt(index); }
    Button* buttonAtIndex(int index) const { return m_buttons.at(index); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index) { m_cancelIndex = index; }
    int firstOtherButtonIndex() const { return m_cancelIndex == 0 && numberOfButtons() > 1 ? 1 : (m_cancelIndex == 0 ? -1 : 0); }

    bool isVisible() const { return m_visible; }
    void show();
    // In code: will-dismiss and did-dismiss, no clicked-button call.
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    void clicked(int index);

    AlertViewDelegate* m_delegate;
    RefPtr<Label> m_titleLabel, m_messageLabel;
    DialogButtonList m_buttons;
    int m_cancelIndex = -1;
    bool m_visible = false;
    RefPtr<TouchCatcherView> m_overlay;
};

} // namespace ui
