#pragma once
#include "platform/ui/Geometry.h"

#include <QImage>
#include <QString>
#include <cstdint>

class CWebView;
class MainCommand;
class RectRegion;
struct ContextMenuRecord;
struct InputMethodRecord;
struct PopupMenuRecord;

// What a tab's wrapper turns each window command into: the tab view's side.
// Main thread, except isFocused (asked from the engine thread). The dialog,
// menu, picker and input-field selectors are filled by the tab's dialogs;
// until then they do nothing.
class WebViewWrapperDelegate {
public:
    virtual ~WebViewWrapperDelegate() = default;

    // Engine thread: whether the tab view is shown.
    virtual bool isFocused() const = 0;

    // Loading.
    virtual void postProgressStarted() { }
    virtual void postProgressNotification(int kind, float percent, int64_t received) { }
    virtual void postProgressFinished() { }
    virtual void refreshNetworkIndicator() { }
    virtual void setTitleAndURL(const QString& title, const QString& url) { }
    virtual void didUpdateGoBackOrForwardState() { }
    virtual void favIconReady() { }
    virtual void didCommitForNewPage() { }
    virtual void willGoBackOrForward() { }
    virtual void notifySupportsSmartReader(bool supported) { }
    virtual void addSmartReaderHistoryItem(const QString& oldUrl, const QString& newUrl) { }
    virtual void onDownloadStart(const QString& url, const QString& mimeType, int64_t expectedLength,
                                 const QString& contentDisposition, bool isPost, const QString& referrer,
                                 const QString& postBody, const QString& textEncoding) { }
    virtual void searchInNewWindow(const QString& text) { }
    // The new tab's engine window, or null when none was made.
    virtual CWebView* createWindowBackground(int flag, const QString& url) { return nullptr; }
    // Whether some tab shows plug-in content while not loading.
    virtual bool hasPluginViews() { return false; }

    // Painting, zoom and scroll.
    virtual void repaint(const RectRegion& region) { }
    virtual void onContentSizeChanged(ui::Size size, ui::Point offset) { }
    virtual void updateZoomScale(double scale) { }
    virtual void didScroll(ui::Point enginePoint) { }
    virtual void zoomAndAutoAlignByCore(const ui::Rect& rect) { }

    // Dialogs, menus and pickers.
    virtual void showModalMessageBox(const QString& message, int kind, MainCommand* command);
    // Whether the picker was shown.
    virtual bool startPicturePickerPointToRect(const ui::Rect& rect) { return false; }
    virtual void showSaveConfirmDialog(int overwrite) { }
    // A page element asks before it acts (kind 4: deleting the named app).
    virtual void showElementRequest(int kind, const QString& text) { }
    virtual void showContextMenu(const ContextMenuRecord& menu) { }
    // The popup copy; its rectangle is the select element's, engine units.
    virtual void showPopupMenu(const PopupMenuRecord& popup) { }
    virtual void hidePopupMenu() { }
    virtual void showContextMenuImageView(const QImage& image, const QString& url) { }
    virtual void contextMenuSaveImage(const QImage& image) { }
    virtual void showFreelyCopyMenu(ui::Point position, bool arrowAtUp, double offset) { }
    virtual void hideFreelyCopyMenu() { }
    virtual void onContextMenuEditNavi(const QString& action, const QString& title, const QString& url, int slot) { }

    // The input field.
    virtual void setInputMethodState(const InputMethodRecord& state) { }
    virtual void checkInputRectChange() { }
    virtual void resetInputField() { }
};
