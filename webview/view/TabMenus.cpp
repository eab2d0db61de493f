/*
 * Builds each popover, viewer or menu through WebViewMenuHost when it is first needed, and carries
 * the user's choices back to the wrapper, the tab or the tab's delegate. The objects built are
 * owned here, while the context menu itself belongs to the host and is shared: the tab that showed
 * it last receives its callbacks. The host and several menus hold plain pointers to this object,
 * so closeMenus has to run before it is destroyed.
 */
#include "webview/view/TabMenus.h"

#include "foundation/bus/CommandMessage.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/thread/CoreThreadContext.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/PhotoLibrary.h"
#include "port/window/WindowCommands.h"
#include "webview/view/TabDialogs.h"
#include "webview/view/TabZoomScroll.h"
#include "webview/view/TileBackdropScrollView.h"
#include "webview/view/VqWebContentView.h"
#include "webview/view/VqWebView.h"
#include "webview/view/VqWebViewDelegate.h"
#include "webview/view/WebViewShellServices.h"
#include "webview/view/WebViewWrapper.h"

// The tab's menus through the menu host: the link and image context menu
// with what it opens, the select popover and the free-copy menu.

namespace {

constexpr double FreeCopyMenuWidth = 122;
constexpr double FreeCopyMenuHeight = 56;

// The tab menus the shared context menu calls back; cleared when that tab goes.
TabMenus* g_contextMenuTarget = nullptr;

} // namespace

TabMenus::TabMenus(VqWebView& tab)
    : m_tab(tab)
{
}

void TabMenus::refreshMyNavi() { m_tab.refreshMyNavi(); }
void TabMenus::clearAllMyNavi() { m_tab.clearAllMyNavi(); }
void TabMenus::removeMyNaviAt(int index) { m_tab.removeMyNaviAt(index); }
void TabMenus::unlockMyNaviAt(int index) { m_tab.unlockMyNaviAt(index); }
void TabMenus::lockMyNaviAt(int index) { m_tab.lockMyNaviAt(index); }
void TabMenus::updateMyNaviAt(int index, const QString& url, const QString& title, int8_t* result)
{
    m_tab.updateMyNaviAt(index, url, title, result);
}
void TabMenus::addQuickVisitMyNaviAt(int index, const QString& url, const QString& title, bool replace, int8_t* result)
{
    m_tab.addQuickVisitMyNaviAt(index, url, title, replace, result);
}

// ---- Context menu and what it opens ----

void TabMenus::showContextMenu(const ContextMenuRecord& menu)
{
    IWebViewMenuHost& host = WebViewMenuHost::get();
    // The callbacks and the engine's command handler are switched to this tab before the item
    // check, so even a record without items takes the shared menu over from another tab.
    host.setContextMenuDelegate(this);
    g_contextMenuTarget = this;
    CoreThreadContext::instance().setContextMenuView(m_tab.wrapper() ? m_tab.wrapper()->commandHandler() : nullptr);
    // The item list leads the menu data: without items there is no menu.
    if (menu.items.empty())
        return;
    host.showContextMenuAtPoint(m_tab.contentView()->longPressLocation(), menu, m_tab.scrollView(), m_tab.isInHomePage());
    if (GlobalController::instance())
        WebViewShellServices::get().bringBrightnessViewToFront();
}

void TabMenus::onContextMenuViewProperty()
{
    if (!m_tab.wrapper())
        return;
    // A property without a value becomes an empty string instead of being skipped, so the later
    // rows keep their positions.
    QStringList data;
    for (const std::optional<QString>& row : m_tab.wrapper()->pageProperties())
        data.push_back(row.value_or(QString()));
    if (!m_propertyPopover)
        m_propertyPopover = WebViewMenuHost::get().makePropertyPopover();
    if (!m_propertyPopover)
        return;
    m_propertyPopover->showPropertyAtPoint(m_tab.contentView()->longPressLocation(), data, m_tab.scrollView());
    if (GlobalController::instance())
        WebViewShellServices::get().bringBrightnessViewToFront();
}

void TabMenus::onContextMenuSaveImage()
{
    if (m_tab.wrapper())
        m_tab.wrapper()->contextMenuItem(209);
}

void TabMenus::imageViewerSaveImage()
{
    onContextMenuSaveImage();
}

void TabMenus::onContextMenuViewImage()
{
    if (m_tab.wrapper())
        m_tab.wrapper()->contextMenuItem(211);
}

void TabMenus::onContextMenuEngineItem(int tag)
{
    if (m_tab.wrapper())
        m_tab.wrapper()->contextMenuItem(tag);
}

void TabMenus::openUrlInBackgroundWindow(const QString& url)
{
    if (m_tab.delegate())
        m_tab.delegate()->requestOpenInBackground(m_tab, url);
}

void TabMenus::openUrlInNewWindow(const QString& url)
{
    if (m_tab.delegate())
        m_tab.delegate()->requestOpenInNewWindow(m_tab, url);
}

void TabMenus::contextMenuSaveImage(const QImage& image)
{
    QString error;
    // An empty result from the photo library means the save failed, and picks the failure text for
    // the alert.
    const QString saved = ui::PhotoLibrary::shared().saveImage(image, &error);
    auto alert = ui::makeRef<ui::AlertView>(QString(), saved.isEmpty() ? QStringLiteral("保存失败") : QStringLiteral("保存成功"), nullptr,
                                            QStringLiteral("OK"));
    m_tab.dialogs().showAlert(alert);
}

void TabMenus::showContextMenuImageView(const QImage& image, const QString& url)
{
    if (!m_imageViewer) {
        GlobalController* global = GlobalController::instance();
        m_imageViewer = WebViewMenuHost::get().makeImageViewer(global ? global->theView() : nullptr, this);
    }
    if (m_imageViewer)
        m_imageViewer->showImage(image, url);
}

void TabMenus::onContextMenuEditNavi(const QString& editType, const QString& title, const QString& url, int pos)
{
    // Locking, unlocking and deleting act on the tab at once. Other edit types go as a MyNavi.edit
    // message to the MyNavi receiver, with the position as decimal text (3 becomes "3"), and are
    // dropped when there is no GlobalController.
    if (editType == QLatin1String("lock_navi")) {
        m_tab.lockMyNaviAt(pos);
    } else if (editType == QLatin1String("unlock_navi")) {
        m_tab.unlockMyNaviAt(pos);
    } else if (editType == QLatin1String("del_navi_from_icon")) {
        m_tab.removeMyNaviAt(pos);
    } else if (GlobalController* global = GlobalController::instance()) {
        auto message = CommandMessage::make(QStringLiteral("MyNavi.edit"));
        message->set(QStringLiteral("editType"), editType);
        message->set(QStringLiteral("url"), url);
        message->set(QStringLiteral("title"), title);
        message->set(QStringLiteral("pos"), QString::asprintf("%d", pos));
        global->postMessage(message, QStringLiteral("MyNavi"));
    }
}

// ---- Select popover ----

void TabMenus::showPopupMenu(const PopupMenuRecord& popup)
{
    // A new popup id discards the old controller, whose choose action is bound to the old id. The
    // same id keeps the controller, and only its rectangle is set again.
    if (m_popupMenu && m_popupMenu->popupId() != popup.popupId)
        m_popupMenu.reset();
    if (!m_popupMenu) {
        PopupMenuActions actions;
        // The id is copied because popup is only a reference and the action runs later. The
        // wrapper is captured as a plain pointer and must outlive the popup menu.
        const int id = popup.popupId;
        WebViewWrapper* wrapper = m_tab.wrapper();
        actions.choose = [wrapper, id](int row) { wrapper->choosePopupRow(row, id); };
        actions.hide = [this] { hidePopupMenu(); };
        m_popupMenu = WebViewMenuHost::get().makePopupMenu(popup, std::move(actions));
        if (!m_popupMenu)
            return;
    }
    // Both origin and size go from engine units to view points: at zoom 1.5 a rectangle at (100,
    // 200) of 80 x 20 becomes (150, 300) of 120 x 30.
    const double zoom = m_tab.zoomScroll().getCurrentScale();
    const ui::Point origin = m_tab.zoomScroll().coreToViewPoint(ui::Point(popup.rect.x(), popup.rect.y()));
    m_popupMenu->setRect(ui::Rect(origin, ui::Size(popup.rect.width() * zoom, popup.rect.height() * zoom)), &m_tab);
    if (GlobalController::instance())
        WebViewShellServices::get().bringBrightnessViewToFront();
}

void TabMenus::hidePopupMenu()
{
    // Dismisses without releasing: this also runs as the menu's own hide action, where a reset
    // would destroy the menu in the middle of its call. popupMenu() therefore stays non-null
    // afterwards.
    if (m_popupMenu)
        m_popupMenu->dismiss();
}

// ---- Free-copy menu ----

void TabMenus::showFreelyCopyMenu(ui::Point position, bool arrowAtUp, double offset)
{
    if (!m_freelyCopyMenu) {
        m_freelyCopyMenu = WebViewMenuHost::get().makeFreeCopyMenu();
        if (!m_freelyCopyMenu)
            return;
        // Last in the scroll view: above the page and its overlay fields.
        m_tab.scrollView()->addSubview(ui::RefPtr<ui::View>(m_freelyCopyMenu->view()));
        m_freelyCopyMenu->setMenuDelegate(this);
    }
    ui::View* menu = m_freelyCopyMenu->view();
    // A negative offset centres the menu on the position; otherwise the left edge lies offset
    // points to its left. For x = 200, offset 30 gives left edge 170 and centre 231, and offset -1
    // gives centre 200. With the arrow up the menu hangs below the position, else it sits above: y
    // = 300 gives centre 328 or 272.
    const double x = (offset >= 0 ? position.x() - offset : position.x() - FreeCopyMenuWidth / 2) + FreeCopyMenuWidth / 2;
    const double y = (arrowAtUp ? position.y() : position.y() - FreeCopyMenuHeight) + FreeCopyMenuHeight / 2;
    menu->setCenter(ui::Point(x, y));
    m_freelyCopyMenu->show();
    // The origin is in engine units and scaled by the zoom, as the engine
    // places it.
    const double zoom = m_tab.zoomScroll().getCurrentScale();
    // Only the origin is scaled; the size stays fixed at any zoom. Because the centre is set
    // afresh on each call, showing the menu repeatedly does not multiply the zoom into the origin
    // again.
    const ui::Point origin = menu->frame().topLeft();
    menu->setFrame(ui::Rect(origin.x() * zoom, origin.y() * zoom, FreeCopyMenuWidth, FreeCopyMenuHeight));
    m_freelyCopyMenu->setDirectionUp(arrowAtUp);
}

void TabMenus::hideFreelyCopyMenu()
{
    if (!m_freelyCopyMenu)
        return;
    // The delegate link goes first, so the menu cannot call back while it is taken down. The next
    // showFreelyCopyMenu builds a new menu and adds it to the scroll view again.
    m_freelyCopyMenu->setMenuDelegate(nullptr);
    if (ui::View* menu = m_freelyCopyMenu->view())
        menu->removeFromSuperview();
    m_freelyCopyMenu.reset();
}

void TabMenus::onFreeCopyMenuClicked(int tag)
{
    // Tags other than 100 and 101 are ignored.
    if (m_tab.wrapper() && (tag == 100 || tag == 101))
        m_tab.wrapper()->freeCopyMenuAction(tag);
}

void TabMenus::closeMenus()
{
    if (m_popupMenu) {
        m_popupMenu->dismiss();
        m_popupMenu.reset();
    }
    hideFreelyCopyMenu();
    m_imageViewer.reset();
    m_propertyPopover.reset();
    // If tab A showed the menu and then tab B did, closing A must leave the delegate alone, or B's
    // open menu would lose its callbacks.
    if (g_contextMenuTarget == this) {
        WebViewMenuHost::get().setContextMenuDelegate(nullptr);
        g_contextMenuTarget = nullptr;
    }
}
