/*
 * Connects the tab view's menu interface to the browser's concrete menus. Context menu calls go to
 * one shared controller, while the select popover, copy bubble, image viewer and properties
 * popover are each wrapped in a small adapter that the caller receives and owns. The adapters
 * mostly forward, but they also convert images, reorder property strings and detach delegates.
 * install has to run before the tab view can reach these menus through WebViewMenuHost.
 */
#include "browser/menus/BrowserMenuHost.h"

#include "browser/menus/FreelyCopyMenuView.h"
#include "browser/menus/SelectPopover.h"
#include "browser/menus/PropertyPopoverController.h"
#include "browser/menus/VqContextMenuController.h"
#include "browser/menus/VqImageViewer.h"

namespace {

class PopupMenu : public IPopupMenuController {
public:
    // Both callbacks are moved into the popover's sink, so the adapter keeps no copy and choices
    // go straight from the popover to the caller.
    PopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions)
        : m_controller(platform::makeRef<SelectPopover>(popup, PopupChoiceSink { std::move(actions.choose), std::move(actions.hide) }))
    {
    }
    int popupId() const override { return m_controller->popupId(); }
    void setRect(const ui::Rect& rect, ui::View* inView) override { m_controller->setRect(rect, inView); }
    void dismiss() override { m_controller->dismiss(); }

private:
    platform::RefPtr<SelectPopover> m_controller;
};

class FreeCopyMenu : public IFreeCopyMenu {
public:
    FreeCopyMenu() : m_view(platform::makeRef<FreelyCopyMenuView>()) { }
    // The bubble is reference counted and may still sit in a parent view when this adapter goes.
    // Clearing the delegate makes later taps do nothing instead of calling an object that may be
    // gone.
    ~FreeCopyMenu() override { m_view->setMenuDelegate(nullptr); }
    ui::View* view() override { return m_view.get(); }
    void setMenuDelegate(FreeCopyMenuDelegate* delegate) override { m_view->setMenuDelegate(delegate); }
    void setDirectionUp(bool up) override { m_view->setDirectionUp(up); }
    // This only unhides the bubble; adding view() to a parent and placing it is up to the caller.
    void show() override { m_view->setHidden(false); }

private:
    platform::RefPtr<FreelyCopyMenuView> m_view;
};

class ImageViewer : public IImageViewer {
public:
    ImageViewer(ui::View* parent, ImageViewerDelegate* delegate) : m_viewer(parent, delegate) { }
    void showImage(const QImage& image, const QString& url) override
    {
        // A null QImage is passed on as a null image pointer rather than wrapped in an image
        // object.
        m_viewer.showImage(image.isNull() ? nullptr : ui::Image::imageWithQImage(image), url);
    }

private:
    VqImageViewer m_viewer;
};

class PropertyPopover : public IPropertyPopover {
public:
    // The strings come in the engine's order (page address, size, link,
    // image, encoding); the popover lists them link, image, page, size, encoding.
    void showPropertyAtPoint(ui::Point point, const QStringList& data, ui::View* inView) override
    {
        // Turns a missing or null string into "none", so a list shorter than five is accepted. An
        // empty string that is not null still passes here and is dropped later by the table's
        // updateDataSource.
        auto at = [&data](int i) -> std::optional<QString> {
            if (i >= data.size() || data[i].isNull())
                return std::nullopt;
            return data[i];
        };
        // The positions must match the label order in the properties table. With just three
        // strings, at(3) and at(4) are none, so the image and encoding sections do not appear.
        m_popover.showPropertyAtPoint(point, { at(2), at(3), at(0), at(1), at(4) }, inView);
    }

private:
    PropertyPopoverController m_popover;
};

} // namespace

void BrowserMenuHost::setContextMenuDelegate(VqContextMenuDelegate* delegate)
{
    // The delegate belongs to the shared controller, so setting it here affects every user of that
    // controller, not this host alone.
    VqContextMenuController::sharedController().setDelegate(delegate);
}

void BrowserMenuHost::showContextMenuAtPoint(ui::Point point, const ContextMenuRecord& data, ui::View* inView, bool isHomePage)
{
    VqContextMenuController::sharedController().showContextMenuAtPoint(point, data, inView, isHomePage);
}

void BrowserMenuHost::dismissContextMenu()
{
    VqContextMenuController::sharedController().dismissContextMenu();
}

std::unique_ptr<IPopupMenuController> BrowserMenuHost::makePopupMenu(const PopupMenuRecord& popup, PopupMenuActions actions)
{
    return std::make_unique<PopupMenu>(popup, std::move(actions));
}

std::unique_ptr<IFreeCopyMenu> BrowserMenuHost::makeFreeCopyMenu()
{
    return std::make_unique<FreeCopyMenu>();
}

ui::Size BrowserMenuHost::freelyCopyMenuSize()
{
    return FreelyCopyMenuView::size();
}

std::unique_ptr<IImageViewer> BrowserMenuHost::makeImageViewer(ui::View* parent, ImageViewerDelegate* delegate)
{
    // No viewer is made without a parent view, so callers must be ready for a null result.
    if (!parent)
        return nullptr;
    return std::make_unique<ImageViewer>(parent, delegate);
}

std::unique_ptr<IPropertyPopover> BrowserMenuHost::makePropertyPopover()
{
    return std::make_unique<PropertyPopover>();
}

void BrowserMenuHost::install()
{
    // The host is created on the first call and never deleted, so the registered pointer stays
    // valid even during shutdown. Further calls register the same object again.
    static BrowserMenuHost* host = new BrowserMenuHost; // registered to the end of the process
    WebViewMenuHost::set(host);
}
