#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/ImagePickerController.h"
#include "platform/ui/controls/PopoverController.h"

#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class MainCommand;
class ReentryThreadCmd;
class VqWebView;

// A tab's dialogs for its engine window: script alert, confirm and prompt
// answering the waiting engine, the save-password offer, a page element's
// question and the photo picker for file inputs. The delegate of its alerts,
// the picker and the picker's popover. Main thread.
class TabDialogs : public ui::AlertViewDelegate,
                   public ui::ImagePickerControllerDelegate,
                   public ui::PopoverControllerDelegate {
public:
    explicit TabDialogs(VqWebView& tab);

    void showModalMessageBox(const QString& message, int kind, MainCommand* command);
    void showSaveConfirmDialog(int overwrite);
    void showElementRequest(int kind, const QString& text);
    bool startPicturePickerPointToRect(const ui::Rect& rect);
    // The photo's JPEG bytes: refused above 1 MiB, else stored and sent to
    // the waiting file input.
    void processEncodedImage(const QByteArray& jpeg);
    // Shows an alert kept until it is gone.
    void showAlert(ui::RefPtr<ui::AlertView> alert);
    // Answers an open script dialog cancelled and drops every delegate link.
    void closeDialogs();

    // The open script dialog's alert (null when none is open).
    ui::AlertView* modalAlert() const { return m_modalAlert.get(); }
    ui::PopoverController* uploadImagePopover() const { return m_uploadImagePopoverController.get(); }
    ui::ImagePickerController* imagePicker() const { return m_imagePicker.get(); }

    // AlertViewDelegate.
    void willPresentAlertView(ui::AlertView& alert) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // ImagePickerControllerDelegate.
    void imagePickerDidFinishPickingMedia(ui::ImagePickerController& picker, const ui::PickedMedia& media) override;
    void imagePickerDidCancel(ui::ImagePickerController& picker) override;
    // PopoverControllerDelegate.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

private:
    void answerModalMessage(int button, const QString& text);
    void pictureNotChosen();

    VqWebView& m_tab;
    std::shared_ptr<ReentryThreadCmd> m_modalMessageCmd;
    ui::RefPtr<ui::AlertView> m_modalAlert;
    std::vector<ui::RefPtr<ui::AlertView>> m_alerts; // shown with this object as delegate
    ui::RefPtr<ui::PopoverController> m_uploadImagePopoverController;
    ui::RefPtr<ui::ImagePickerController> m_imagePicker;
};
