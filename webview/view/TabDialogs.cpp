/*
 * Puts up alerts and a photo picker for one tab and carries each answer back to whoever asked. A
 * script dialog parks its command in m_modalMessageCmd; a button press or closeDialogs then fills
 * in the command's record and finishes it. The other questions are answered through the tab's
 * wrapper, and the picker ends in fileChosen with a path or an empty string. Button presses all
 * arrive at one method, which sorts them by the alert's tag. closeDialogs has to run before the
 * tab goes, as it answers the waiting command and detaches the delegates.
 */
#include "webview/view/TabDialogs.h"

#include "foundation/files/AppInfoUtil.h"
#include "foundation/thread/ShellCommand.h"
#include "platform/core/Clock.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/ImageEncoding.h"
#include "platform/ui/controls/TextField.h"
#include "foundation/bus/GlobalController.h"
#include "port/window/WindowCommands.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebView.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapper.h"

#include <QDir>
#include <QFile>
#include <algorithm>

// The tab's dialogs for its engine window: script dialogs, the save-password
// offer, a page element's question, and the photo picker for file inputs.

namespace {

// alertViewClickedButtonAtIndex chooses the receiver of an answer by these values alone, so each
// kind of alert needs its own.
enum AlertTag { SavePasswordTag = 100, ScriptAlertTag = 101, ScriptConfirmTag = 102, ScriptPromptTag = 103, ElementRequestTag = 104 };
constexpr int PromptFieldTag = 3;
// 1024 x 1024 bytes, measured on the encoded JPEG rather than on the picture in the library.
constexpr qsizetype MaxUploadBytes = 1048576;
// Seconds between 1970-01-01 and 2001-01-01.
constexpr double ReferenceDateOffset = 978307200.0;

const QString& appTitle()
{
    static const QString title = QStringLiteral("Brisenda");
    return title;
}

const QString& productTitle()
{
    static const QString title = QStringLiteral("Brisenda浏览器HD");
    return title;
}

DialogRecord* dialogOf(const ReentryThreadCmd* command)
{
    // The cast is unchecked. It holds because the commands passed in come from
    // showModalMessageBox, which accepts only a MainCommand.
    auto* main = static_cast<const MainCommand*>(command);
    ShellCommand* record = main ? main->mainThreadCmd() : nullptr;
    return record ? static_cast<DialogRecord*>(record->payload) : nullptr;
}

} // namespace

TabDialogs::TabDialogs(VqWebView& tab)
    : m_tab(tab)
{
}

void TabDialogs::showAlert(ui::RefPtr<ui::AlertView> alert)
{
    // Alerts already closed are swept out here, so the list does not grow with each dialog. The
    // sweep must come before the push: the new alert is not visible until show() and would be
    // swept out too.
    m_alerts.erase(std::remove_if(m_alerts.begin(), m_alerts.end(), [](const auto& a) { return !a->isVisible(); }), m_alerts.end());
    m_alerts.push_back(alert);
    alert->show();
}

// ---- Script dialogs ----

void TabDialogs::showModalMessageBox(const QString& message, int kind, MainCommand* command)
{
    if (!command)
        return;
    // The command has to outlive this call, since the answer comes later from a button. With the
    // asynchronous response set, each path from here on must lead to finished() exactly once.
    std::shared_ptr<ReentryThreadCmd> held = command->shared_from_this();
    held->setAsyncResponse(true);
    if (kind < 0 || kind > 2) {
        held->finished();
        return;
    }
    // The newcomer is finished with its result left untouched, and the open dialog keeps its own
    // command.
    if (m_modalMessageCmd) {
        // One dialog per tab: the engine asks again only once answered.
        held->finished();
        return;
    }
    m_modalMessageCmd = held;
    ui::RefPtr<ui::AlertView> alert;
    switch (kind) {
    case 0:
        alert = ui::makeRef<ui::AlertView>(appTitle(), message, this, QString(), QStringList { QStringLiteral("确定") });
        alert->setTag(ScriptAlertTag);
        break;
    case 1:
        alert = ui::makeRef<ui::AlertView>(appTitle(), message, this, QStringLiteral("取消"), QStringList { QStringLiteral("确定") });
        alert->setTag(ScriptConfirmTag);
        break;
    default: {
        alert = ui::makeRef<ui::AlertView>(appTitle(), message + QStringLiteral("\r\n\r\n\r\n"), this, QStringLiteral("取消"),
                                           QStringList { QStringLiteral("确定") });
        alert->setTag(ScriptPromptTag);
        // Only the height of 25 matters here; willPresentAlertView sets the position and width
        // once the alert has been laid out.
        auto field = ui::makeRef<ui::TextField>(ui::Rect(0, 0, 0, 25));
        field->setTag(PromptFieldTag);
        field->setAutoresizingMask(ui::AutoresizingFlexibleTopMargin);
        field->setFont(ui::Font::systemFontOfSize(14));
        field->setBorderStyle(ui::TextBorderStyle::Bezel);
        field->setBackgroundColor(ui::whiteColor());
        const DialogRecord* dialog = dialogOf(held.get());
        field->setText(dialog ? dialog->defaultText : QString());
        alert->addSubview(field);
        break;
    }
    }
    // Set before the alert is shown, because the click handler ignores a script alert that is not
    // m_modalAlert.
    m_modalAlert = alert;
    showAlert(alert);
    if (kind == 2) {
        if (ui::View* field = alert->viewWithTag(PromptFieldTag))
            field->becomeFirstResponder();
    }
}

void TabDialogs::willPresentAlertView(ui::AlertView& alert)
{
    if (alert.tag() != ScriptPromptTag)
        return;
    ui::View* field = alert.viewWithTag(PromptFieldTag);
    ui::View* label = alert.viewWithTag(ui::AlertView::MessageTag);
    if (!field || !label)
        return;
    // With the message label at y 80 in an alert 284 wide, the field lands at 10,50 and is 264
    // wide. Its height is kept.
    field->setFrame(ui::Rect(10, label->frame().y() - 30, alert.frame().width() - 20, field->frame().height()));
}

void TabDialogs::answerModalMessage(int button, const QString& text)
{
    // The slot is emptied before finished() is called: the engine may ask for its next dialog
    // straight away, and showModalMessageBox would turn that away while a command is still held.
    std::shared_ptr<ReentryThreadCmd> command = std::move(m_modalMessageCmd);
    m_modalMessageCmd.reset();
    m_modalAlert = nullptr;
    if (!command)
        return;
    // The record is gone when the window closed meanwhile; the command
    // still finishes so the bridge can release it.
    if (DialogRecord* dialog = dialogOf(command.get()); dialog && dialog->result) {
        dialog->result->accepted = button;
        dialog->result->text = text;
    }
    // Comes last, after the result is written, because the waiting side may read the result as
    // soon as the command is finished.
    command->finished();
}

void TabDialogs::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    switch (alert.tag()) {
    case SavePasswordTag:
        if (m_tab.wrapper())
            m_tab.wrapper()->setFormAutoFillOption(index);
        break;
    case ElementRequestTag:
        if (m_tab.wrapper())
            m_tab.wrapper()->answerElementRequest(4, index);
        break;
    case ScriptAlertTag:
    case ScriptConfirmTag:
        // A press on a script alert that was already answered is ignored; otherwise it could
        // answer the command of a newer dialog.
        if (&alert == m_modalAlert.get())
            answerModalMessage(index, QString());
        break;
    case ScriptPromptTag:
        if (&alert == m_modalAlert.get()) {
            auto* field = dynamic_cast<ui::TextField*>(alert.viewWithTag(PromptFieldTag));
            answerModalMessage(index, field ? field->text() : QString());
        }
        break;
    default:
        break;
    }
}

void TabDialogs::closeDialogs()
{
    // A dialog still open is answered "cancelled" first: the engine thread
    // leaves the page's script before the window goes.
    if (ui::RefPtr<ui::AlertView> alert = m_modalAlert) {
        answerModalMessage(0, QString());
        alert->setDelegate(nullptr);
        alert->dismissWithClickedButtonIndex(0, false);
    } else if (m_modalMessageCmd) {
        answerModalMessage(0, QString());
    }
    // These alerts are cut off rather than answered: a later press on one of them no longer
    // reaches this object.
    for (const auto& alert : m_alerts)
        alert->setDelegate(nullptr);
    m_alerts.clear();
    if (m_uploadImagePopoverController) {
        m_uploadImagePopoverController->setDelegate(nullptr);
        m_uploadImagePopoverController->dismissPopoverAnimated(false);
        m_uploadImagePopoverController = nullptr;
    }
    if (m_imagePicker) {
        m_imagePicker->setDelegate(nullptr);
        m_imagePicker = nullptr;
    }
}

// ---- Save-password offer ----

void TabDialogs::showSaveConfirmDialog(int overwrite)
{
    // Only 1 asks about overwriting; any other value asks whether to save.
    const QString message = overwrite == 1 ? QStringLiteral("是否覆盖保存的密码") : QStringLiteral("是否保存密码，下次不用再次输入");
    auto alert = ui::makeRef<ui::AlertView>(productTitle(), message, this, QString(),
                                            QStringList { QStringLiteral("否"), QStringLiteral("是") });
    alert->setTag(SavePasswordTag);
    showAlert(alert);
}

// ---- A page element's question (deleting an app) ----

void TabDialogs::showElementRequest(int kind, const QString& text)
{
    // Other kinds show nothing and send no answer from here.
    if (kind != 4)
        return;
    const QString message = QStringLiteral("是否删除“%1”？").arg(text);
    auto alert = ui::makeRef<ui::AlertView>(productTitle(), message, this, QString(),
                                            QStringList { QStringLiteral("否"), QStringLiteral("是") });
    alert->setTag(ElementRequestTag);
    showAlert(alert);
}

// ---- Photo picker for file inputs ----

void TabDialogs::pictureNotChosen()
{
    // The engine waits in the file chooser until it hears 80.
    if (m_tab.wrapper())
        m_tab.wrapper()->fileChosen(QString());
}

// True means the picker is up and the answer follows later from one of its callbacks. False means
// there is no photo album, and the engine has already been told that nothing was chosen.
bool TabDialogs::startPicturePickerPointToRect(const ui::Rect& rect)
{
    if (!ui::ImagePickerController::isSourceTypeAvailable(ui::ImagePickerSourceType::SavedPhotosAlbum)) {
        pictureNotChosen();
        return false;
    }
    if (m_uploadImagePopoverController) {
        // An older picker still open ends without a pick of its own.
        m_uploadImagePopoverController->setDelegate(nullptr);
        m_uploadImagePopoverController->dismissPopoverAnimated(false);
    }
    // The old picker is detached as well, or a late callback from it would be taken for an answer
    // to the new request.
    if (m_imagePicker)
        m_imagePicker->setDelegate(nullptr);
    m_imagePicker = ui::makeRef<ui::ImagePickerController>();
    m_imagePicker->setSourceType(ui::ImagePickerSourceType::SavedPhotosAlbum);
    m_imagePicker->setMediaTypes(ui::ImagePickerController::availableMediaTypesForSourceType(ui::ImagePickerSourceType::SavedPhotosAlbum));
    m_imagePicker->setAllowsEditing(false);
    m_imagePicker->setDelegate(this);
    m_uploadImagePopoverController = ui::makeRef<ui::PopoverController>(m_imagePicker);
    m_uploadImagePopoverController->setDelegate(this);
    // The field's rectangle comes in engine units; the popover points at it
    // in the scroll view.
    const double zoom = m_tab.zoomScroll().getCurrentScale();
    // At a zoom of 2, a field at 10,20 of 100x30 gives an anchor at 20,40 of 200x60.
    const ui::Rect anchor(rect.x() * zoom, rect.y() * zoom, rect.width() * zoom, rect.height() * zoom);
    m_uploadImagePopoverController->presentPopoverFromRect(anchor, m_tab.scrollView(), ui::PopoverArrowDirectionUp, true);
    if (GlobalController::instance())
        WebViewShellServices::get().bringBrightnessViewToFront();
    return true;
}

void TabDialogs::imagePickerDidCancel(ui::ImagePickerController&)
{
    if (m_uploadImagePopoverController)
        m_uploadImagePopoverController->dismissPopoverAnimated(true);
    pictureNotChosen();
}

void TabDialogs::imagePickerDidFinishPickingMedia(ui::ImagePickerController&, const ui::PickedMedia& media)
{
    // An edited picture wins if there is one; with editing switched off above, the original is the
    // usual case.
    const QImage& image = !media.editedImage.isNull() ? media.editedImage : media.originalImage;
    processEncodedImage(ui::imageJPEGRepresentation(image, 0.7));
    if (m_uploadImagePopoverController)
        m_uploadImagePopoverController->dismissPopoverAnimated(true);
}

void TabDialogs::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    // A touch outside the picker picks nothing.
    if (&popover == m_uploadImagePopoverController.get())
        pictureNotChosen();
}

// Turns the encoded picture into a file the engine can upload. Each path through here, failures
// included, makes one fileChosen call if the tab has a wrapper, so the file chooser is released
// either way.
void TabDialogs::processEncodedImage(const QByteArray& jpeg)
{
    if (jpeg.isEmpty()) {
        pictureNotChosen();
        return;
    }
    // Exactly 1048576 bytes still pass; one byte more is refused.
    if (jpeg.size() > MaxUploadBytes) {
        // No delegate: the notice asks nothing, and the engine gets its empty answer at once
        // instead of waiting for the button.
        showAlert(ui::makeRef<ui::AlertView>(productTitle(), QStringLiteral("您所选择图片太大，请重新选择。"), nullptr,
                                             QStringLiteral("确定")));
        pictureNotChosen();
        return;
    }
    QString documents = AppInfoUtil::instance().documentsPath();
    if (!documents.endsWith(QLatin1Char('/')))
        documents += QLatin1Char('/');
    const QString folder = documents + QStringLiteral("Library/temp");
    // Named by the seconds since 2001 with five decimals, which keeps picks made at different
    // moments apart. A clock reading of 978307201.5 gives TIMG_1.50000.JPG.
    const QString path = folder + QString::asprintf("/TIMG_%.5lf.JPG", platform::Clock::now() - ReferenceDateOffset);
    QFile file(path);
    // The order matters: the folder must exist before the file can be opened. QFile buffers its
    // writes, so a full byte count proves little until flush() succeeds too.
    if (!QDir().mkpath(folder) || !file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size() || !file.flush()) {
        // Closed first, then removed, so that a half-written picture is not left in the folder.
        file.close();
        file.remove();
        pictureNotChosen();
        return;
    }
    // Closed before the path is handed over, so the engine opens a complete file.
    file.close();
    if (m_tab.wrapper())
        m_tab.wrapper()->fileChosen(path);
}
