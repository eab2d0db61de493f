#pragma once
#include "platform/ui/controls/DialogButton.h"
#include <QString>
#include <QStringList>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/PopoverController.h"

namespace ui {

class ActionSheet;

class ActionSheetDelegate {
public:
    virtual ~ActionSheetDelegate() = default;
    virtual void willPresentActionSheet(ActionSheet&) { }
    virtual void didPresentActionSheet(ActionSheet&) { }
    virtual void actionSheetClickedButtonAtIndex(ActionSheet&, int index) { }
    virtual void actionSheetWillDismissWithButtonIndex(ActionSheet&, int index) { }
    virtual void actionSheetDidDismissWithButtonIndex(ActionSheet&, int index) { }
    virtual void actionSheetCancel(ActionSheet&) { }
};

// A list of choices. Shown from a rectangle it sits in a popover, without its
// cancel button; a touch outside dismisses it with the cancel button's index
// (-1 without one), reported as a click. Buttons of the titled constructor are
// numbered destructive first, then the others, then cancel.
class ActionSheet : public View {
public:
    static constexpr double Width = 272;
    static constexpr double ButtonHeight = 44;

    ActionSheet();
    ActionSheet(const QString& title, ActionSheetDelegate* delegate, const QString& cancelButtonTitle,
                const QString& destructiveButtonTitle, const QStringList& otherButtonTitles = {});
    ~ActionSheet() override;

    ActionSheetDelegate* delegate() const { return m_delegate; }
    void setDelegate(ActionSheetDelegate* delegate) { m_delegate = delegate; }
    QString title() const { return m_titleLabel->text(); }
    void setTitle(const QString& title);

    int addButtonWithTitle(const QString& title);
    int numberOfButtons() const { return m_buttons.count(); }
    QString buttonTitleAtIndex(int index) const { return m_buttons.titleAt(index); }
    Button* buttonAtIndex(int index) const { return m_buttons.at(index); }
    int cancelButtonIndex() const { return m_cancelIndex; }
    void setCancelButtonIndex(int index);
    int destructiveButtonIndex() const { return m_destructiveIndex; }
    void setDestructiveButtonIndex(int index);

    bool isVisible() const { return m_visible; }
    void showFromRect(const Rect& rect, View* view, bool animated);
    // Centred in the view, over a catcher that dismisses it like a popover.
    void showInView(View* view);
    void dismissWithClickedButtonIndex(int index, bool animated);

    void layoutSubviews() override;

private:
    class PopoverListener : public PopoverControllerDelegate {
    public:
        explicit PopoverListener(ActionSheet& sheet) : m_sheet(sheet) { }
        void popoverControllerDidDismissPopover(PopoverController&) override { m_sheet.dismissedFromOutside(); }

    private:
        ActionSheet& m_sheet;
    };

    void clicked(int index);
    void dismissedFromOutside();
    void willShow();
    double contentHeight() const;

    ActionSheetDelegate* m_delegate = nullptr;
    RefPtr<Label> m_titleLabel;
    DialogButtonList m_buttons;
    int m_cancelIndex = -1;
    int m_destructiveIndex = -1;
    bool m_visible = false;
    bool m_inPopover = false;
    RefPtr<PopoverController> m_popover;
    RefPtr<TouchCatcherView> m_catcher;
    PopoverListener m_listener { *this };
};

} // namespace ui
