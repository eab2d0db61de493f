#pragma once
#include "platform/ui/Geometry.h"
#include "platform/ui/View.h"
#include "port/window/WindowCommands.h"
#include "webview/view/FreeCopyMenuDelegate.h"
#include "webview/view/ImageViewerDelegate.h"
#include "webview/view/VqContextMenuDelegate.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>

// The browser's menus as the tab view drives them. The tab view owns what it
// makes (popup controller, free-copy menu, image viewer, property popover) and
// drops it when it goes; the context menu is one shared sheet.

// A select list's popover, made for one popup copy (command 13) and shown
// again for the same popup id.
class IPopupMenuController {
public:
    virtual ~IPopupMenuController() = default;
    virtual int popupId() const = 0;
    // Presents the popover from the rectangle (view coordinates) in the view.
    virtual void setRect(const ui::Rect& rect, ui::View* inView) = 0;
    // Dismisses the popover, animated.
    virtual void dismiss() = 0;
};

// What a popup controller sends back: the chosen row (engine command 41) and
// the menu's own hiding when the user dismisses it.
struct PopupMenuActions {
    std::function<void(int row)> choose;
    std::function<void()> hide;
};

// The text-selection menu (122 x 56). The tab view adds view() to its scroll
// view and removes it on hide.
class IFreeCopyMenu {
public:
    virtual ~IFreeCopyMenu() = default;
    virtual ui::View* view() = 0;
    virtual void setMenuDelegate(FreeCopyMenuDelegate* delegate) = 0;
    virtual void setDirectionUp(bool up) = 0;
    virtual void show() = 0;
};

// The full-screen image viewer.
class IImageViewer {
public:
    virtual ~IImageViewer() = default;
    virtual void showImage(const QImage& image, const QString& url) = 0;
};

// The page properties popover.
class IPropertyPopover {
public:
    virtual ~IPropertyPopover() = default;
    // The five strings in the page-properties order (page address, size text,
    // link address, image address, text encoding); the point in the view.
    virtual void showPropertyAtPoint(ui::Point point, const QStringList& data, ui::View* inView) = 0;
};

class IWebViewMenuHost {
public:
    virtual ~IWebViewMenuHost() = default;

    // The shared context menu: its delegate, the sheet (items as command 38
    // copies them; the point in the view's coordinates) and its dismissal.
    virtual void setContextMenuDelegate(VqContextMenuDelegate* delegate) = 0;
    virtual void showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* inView, bool isHomePage) = 0;
    virtual void dismissContextMenu() = 0;

    // Null when the popover cannot be made.
    virtual std::unique_ptr<IPopupMenuController> makePopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions) = 0;

    virtual std::unique_ptr<IFreeCopyMenu> makeFreeCopyMenu() = 0;
    virtual ui::Size freelyCopyMenuSize() = 0;

    // The viewer is built into the parent view.
    virtual std::unique_ptr<IImageViewer> makeImageViewer(ui::View* parent, ImageViewerDelegate* delegate) = 0;

    virtual std::unique_ptr<IPropertyPopover> makePropertyPopover() = 0;
};

// The stand-in until the browser registers its menus: remembers each call as
// one line, e.g. "contextMenuDelegate set", "contextMenu 10,20 home=0 items=3",
// "popup make 7", "popup 7 rect 1,2,3,4", "popup 7 dismiss", "freeCopy make",
// "freeCopy show up=1", "imageViewer show <url>", "property 3,4 a|b|c|d|e".
class RecordingMenuHost : public IWebViewMenuHost {
public:
    void setContextMenuDelegate(VqContextMenuDelegate* delegate) override;
    void showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* inView, bool isHomePage) override;
    void dismissContextMenu() override;
    std::unique_ptr<IPopupMenuController> makePopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions) override;
    std::unique_ptr<IFreeCopyMenu> makeFreeCopyMenu() override;
    ui::Size freelyCopyMenuSize() override { return ui::Size(122, 56); }
    std::unique_ptr<IImageViewer> makeImageViewer(ui::View* parent, ImageViewerDelegate* delegate) override;
    std::unique_ptr<IPropertyPopover> makePropertyPopover() override;

    QStringList calls() const;
    void clear();
    void note(const QString& line);
    VqContextMenuDelegate* contextMenuDelegate() const { return m_contextDelegate; }
    // The last popup's actions, as a user's choice would call them.
    const PopupMenuActions& lastPopupActions() const { return m_popupActions; }
    FreeCopyMenuDelegate* freeCopyDelegate() const { return m_freeCopyDelegate; }
    ImageViewerDelegate* imageViewerDelegate() const { return m_viewerDelegate; }
    // Makes makePopupMenu fail, as a popover that cannot be built.
    void setFailPopup(bool fail) { m_failPopup = fail; }

private:
    friend class RecordingFreeCopyMenu;
    mutable std::mutex m_mutex;
    QStringList m_calls;
    VqContextMenuDelegate* m_contextDelegate = nullptr;
    PopupMenuActions m_popupActions;
    FreeCopyMenuDelegate* m_freeCopyDelegate = nullptr;
    ImageViewerDelegate* m_viewerDelegate = nullptr;
    bool m_failPopup = false;
};

namespace WebViewMenuHost {
// The registered menus (the recording default when none is).
IWebViewMenuHost& get();
// Registers the browser's menus at launch (null restores the default);
// answers the previous ones.
IWebViewMenuHost* set(IWebViewMenuHost* host);
RecordingMenuHost& recorder();
}
