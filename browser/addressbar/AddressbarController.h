/*
 * Declares the address bar controller and the full-screen progress bar it drives. The controller
 * is a bus controller and at the same time the delegate of its text field, tables and popovers, so
 * their callbacks all meet in one object and share its editing state. Its views are null until
 * createView, and the popovers, suggestion table, Go button and bottom bar exist only while in
 * use.
 */
#pragma once
#include <QString>

#include "browser/pages/WebProperty.h"
#include "foundation/bus/IVqController.h"
#include "platform/core/Lifetime.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableViewDelegate.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextFieldDelegate.h"

class AddressTableViewController;
class AddWebsiteController;

// The progress bar at the bottom of the screen in full-screen mode.
class FullScreenProgressBar : public ui::ImageView {
public:
    FullScreenProgressBar();
    // Expects a fraction from 0 to 1, which scales the fill against the track's width.
    void setProgress(double p);
    ui::ImageView* bar() const { return m_progressView.get(); }

private:
    platform::RefPtr<ui::ImageView> m_progressBgView, m_progressView;
};

// The "Addressbar" controller: the address field of the toolbar with its
// progress strip, refresh/stop and add-to buttons, the Go button and the
// suggestions while editing.
class AddressbarController : public IVqController, public ui::TextFieldDelegate, public ui::TableViewDelegate, public ui::PopoverControllerDelegate {
public:
    // Buttons and tables share one range of numbers, so a tag names its sender without doubt.
    // Refresh and Stop are also the two states of the right button.
    enum Tag { AddTo = 100, Go = 101, Refresh = 102, Stop = 103, SuggestTable = 104, AddToTable = 105 };
    // Width of the text field at rest and of the progress strip at 1, for each orientation.
    static constexpr double kPortraitStrip = 324;
    static constexpr double kLandscapeStrip = 466;

    AddressbarController();
    ~AddressbarController() override;
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    // Null until createView has run.
    ui::View* theView() override { return m_bgImageView.get(); }
    void createView() override;
    void sizeChanged() override;
    void enterFullScreen() override;
    void exitFullScreen() override;
    void changeTheme() override { }

    static bool isNoFootmarkMode();
    void onSetNoFootmark(bool enable);
    void setProgress(float p, bool animated);
    void setRightButtonState(int state);
    ui::Rect getViewFrame(int which) const;
    void buttonCallback(ui::Control& sender);
    void textEditingChanged();
    QString originalURL() const { return m_originalURL; }
    // Replaces the text to be restored without touching the field, so it may be called during an
    // edit.
    void setOriginalURL(const QString& url) { m_originalURL = url; }

    // TextFieldDelegate.
    bool textFieldShouldBeginEditing(ui::TextField&) override;
    void textFieldDidBeginEditing(ui::TextField&) override;
    void textFieldDidEndEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    // TableViewDelegate.
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    // PopoverControllerDelegate.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

    ui::TextField* textField() const { return m_textField.get(); }
    ui::Button* rightButton() const { return m_rightButton.get(); }
    ui::Button* addtoButton() const { return m_addtoButton.get(); }
    ui::Button* gotoButton() const { return m_gotoButton.get(); }
    ui::ImageView* innerProgressView() const { return m_innerProgressView.get(); }
    FullScreenProgressBar* bottomProgressView() const { return m_bottomProgressView.get(); }
    ui::PopoverController* predictPopover() const { return m_predictPopover.get(); }
    ui::PopoverController* addtoPopover() const { return m_addtoPopover.get(); }
    AddressTableViewController* addressTable() const { return m_addressTable.get(); }

private:
    // Accepts null, which didSetActivePage may deliver.
    void updateStatus(WebProperty* property);
    void submit();
    // The short form shown once a load has finished.
    QString finishedText(const QString& shown) const;
    void presentSuggestions();
    void showAddTo();
    double stripWidth() const;
    // False before createView too, so getViewFrame can be asked for the frame of a field not yet
    // made.
    bool editing() const { return m_textField && m_textField->isEditing(); }

    platform::RefPtr<ui::ImageView> m_bgImageView;
    platform::RefPtr<ui::PopoverController> m_predictPopover;
    platform::RefPtr<ui::PopoverController> m_addtoPopover;
    // Set only between the opening of the suggestions and the end of editing.
    platform::RefPtr<AddressTableViewController> m_addressTable;
    platform::RefPtr<ui::TextField> m_textField;
    platform::RefPtr<ui::Button> m_addtoButton;
    platform::RefPtr<ui::Button> m_rightButton;
    // Outlives the edit by the length of the closing slide, then becomes null.
    platform::RefPtr<ui::Button> m_gotoButton;
    platform::RefPtr<ui::ImageView> m_innerProgressView;
    // Non-null only in full-screen mode.
    platform::RefPtr<FullScreenProgressBar> m_bottomProgressView;
    // The text that goes back into the field when an edit is abandoned; updateStatus renews it if
    // the page changes meanwhile.
    QString m_originalURL;
    // Read by textFieldDidEndEditing, so whoever ends an edit must set it before giving up focus.
    bool m_shouldRecoverURL = false;
    platform::RefPtr<ui::Image> m_normalRefreshImage, m_highlightedRefreshImage, m_normalStopImage, m_highlightedStopImage;
    // Wraps animation completions that use this object, since they can come due after it is gone.
    platform::Lifetime m_lifetime;
};
