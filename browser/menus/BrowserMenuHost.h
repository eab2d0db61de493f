#pragma once
#include "webview/view/IWebViewMenuHost.h"

// The browser's menus behind the tab view's menu host: the shared sheet, the
// select popover, the copy bubble, the image viewer and the properties
// popover. Registered at launch.
class BrowserMenuHost : public IWebViewMenuHost {
public:
    void setContextMenuDelegate(VqContextMenuDelegate* delegate) override;
    void showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* inView, bool isHomePage) override;
    void dismissContextMenu() override;
    std::unique_ptr<IPopupMenuController> makePopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions) override;
    std::unique_ptr<IFreeCopyMenu> makeFreeCopyMenu() override;
    ui::Size freelyCopyMenuSize() override;
    std::unique_ptr<IImageViewer> makeImageViewer(ui::View* parent, ImageViewerDelegate* delegate) override;
    std::unique_ptr<IPropertyPopover> makePropertyPopover() override;

    // Registers one host for the rest of the process.
    static void install();
};
