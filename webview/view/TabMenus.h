#pragma once
#include "platform/ui/Geometry.h"
#include "webview/view/IWebViewMenuHost.h"

#include <QImage>
#include <QString>
#include <cstdint>
#include <memory>

class VqWebView;
struct ContextMenuRecord;
struct PopupMenuRecord;

// A tab's menus through the menu host: the link and image context menu and
// what it opens (property popover, image viewer), the select popover and the
// free-copy menu; the delegate those menus call back. Main thread.
class TabMenus : public VqContextMenuDelegate, public FreeCopyMenuDelegate, public ImageViewerDelegate {
public:
    explicit TabMenus(VqWebView& tab);

    void showContextMenu(const ContextMenuRecord& menu);
    void showContextMenuImageView(const QImage& image, const QString& url);
    void contextMenuSaveImage(const QImage& image);
    void showPopupMenu(const PopupMenuRecord& popup);
    void hidePopupMenu();
    void showFreelyCopyMenu(ui::Point position, bool arrowAtUp, double offset);
    void hideFreelyCopyMenu();
    // Dismisses every menu and leaves the shared context menu.
    void closeMenus();

    IPopupMenuController* popupMenu() const { return m_popupMenu.get(); }
    IFreeCopyMenu* freelyCopyMenu() const { return m_freelyCopyMenu.get(); }

    // VqContextMenuDelegate (the navigation slots go to the tab).
    void refreshMyNavi() override;
    void clearAllMyNavi() override;
    void removeMyNaviAt(int index) override;
    void unlockMyNaviAt(int index) override;
    void lockMyNaviAt(int index) override;
    void updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result) override;
    void addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result) override;
    void onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos) override;
    void onContextMenuViewProperty() override;
    void onContextMenuSaveImage() override;
    void onContextMenuViewImage() override;
    void onContextMenuEngineItem(int tag) override;
    void openUrlInBackgroundWindow(const QString& url) override;
    void openUrlInNewWindow(const QString& url) override;
    // FreeCopyMenuDelegate, ImageViewerDelegate.
    void onFreeCopyMenuClicked(int tag) override;
    void imageViewerSaveImage() override;

private:
    VqWebView& m_tab;
    std::unique_ptr<IPopupMenuController> m_popupMenu;
    std::unique_ptr<IFreeCopyMenu> m_freelyCopyMenu;
    std::unique_ptr<IImageViewer> m_imageViewer;
    std::unique_ptr<IPropertyPopover> m_propertyPopover;
};
