/*
 * Runs the bookmark popover from messages on the command bus. handleMessage() shows or closes the
 * list, or builds an entry from the current page and opens the adding screen for it. Both ways of
 * opening end in present(), which keeps the popover in m_popoverController, so the controller
 * holds one popover at a time. Closing, by command or by the popover's own dismissal, asks the bus
 * to drop the controller under its registered name.
 */
#include "browserdata/panels/BookmarkHistory.h"

#include "browser/pages/IWebViewAgent.h"
#include "browser/pages/PageAddress.h"
#include "browser/pages/PageManager.h"
#include "browser/root/AppChrome.h"
#include "browserdata/agents/BookmarkEntry.h"
#include "browserdata/panels/AddEditBookmarkController.h"
#include "browserdata/panels/BookmarkViewController.h"
#include "browserdata/panels/HistoryViewController.h"
#include "browserdata/panels/PanelLook.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/controls/NavigationController.h"

namespace {
// Registration, the close message and the delayed removal all use this one name, so they must keep
// sharing it to reach the same controller.
const QString kName = QStringLiteral("BookmarkHistory");
}

// Both list screens call this. It reaches the panel through the bus alone, so a list deep in the
// navigation stack needs no pointer to the panel. Without a bus nothing happens.
void openItemAndClosePanel(const QString& url)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    auto open = CommandMessage::make(QStringLiteral("PageManager.openUrl"));
    open->set(QStringLiteral("url"), url);
    bus->postMessage(open, QStringLiteral("PageManager"));
    auto close = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
    close->set(QStringLiteral("showOrHide"), false);
    bus->postMessage(close, kName);
}

void BookmarkHistory::registerControllerClass()
{
    GlobalController::registerControllerClass(kName, [] { return platform::RefPtr<IVqController>(new BookmarkHistory); });
}

BookmarkHistory::~BookmarkHistory()
{
    // Only the popover goes here: the registry already let this controller go.
    if (m_popoverController) {
        // present() made this object the popover's delegate, so that link has to be cut before the
        // object is gone.
        m_popoverController->dismissPopoverAnimated(false);
        m_popoverController->setDelegate(nullptr);
        m_popoverController = nullptr;
    }
}

void BookmarkHistory::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Any.showHidePanel")) {
        const bool show = message.get<bool>(QStringLiteral("showOrHide"), false);
        // A show command works as a toggle: the first one opens the list, and a second one while
        // the popover is held closes it. A message without "showOrHide" reads as false and closes
        // too.
        if (show && !m_popoverController)
            showPanelFromView(message.get<ui::View*>(QStringLiteral("para"), nullptr));
        else
            closePanel();
    } else if (command == QLatin1String("Bookmark.add")) {
        // The entry takes its address, title and icon from the page, so without a current page
        // that has a web property the command is dropped.
        PageManager* pages = PageManager::current();
        IWebViewAgent* page = pages ? pages->currentPage() : nullptr;
        if (!page || !page->webProperty())
            return;
        WebProperty* web = page->webProperty();
        auto item = BookmarkEntry::bookmarkWithURL(web->url(), web->title(), web->icon());
        item->setTag(unsigned(makeUuidHashId()));
        addBookmark(item, message.get<ui::View*>(QStringLiteral("view"), nullptr));
    }
}

void BookmarkHistory::showPanelFromView(ui::View* anchor)
{
    // An open popover is left as it is here, while addBookmark() replaces it. The anchor must be
    // in a window because the popover is presented from it.
    if (m_popoverController || !anchor || !anchor->window())
        return;
    auto root = platform::makeRef<BookmarkViewController>();
    // Only this root list gets the panel as its delegate; it needs it to obtain the history
    // screen, whose row exists in the root alone.
    root->setDelegate(this);
    auto navigation = platform::makeRef<ui::NavigationController>(root);
    navigation->setContentSizeForViewInPopover(panels::kPopoverSize);
    auto popover = platform::makeRef<ui::PopoverController>(navigation);
    popover->setPopoverContentSize(panels::kPopoverSize);
    present(popover, anchor);
}

void BookmarkHistory::addBookmark(platform::RefPtr<BookmarkEntry> item, ui::View* anchor)
{
    if (!item || !anchor || !anchor->window())
        return;
    // Mode 0 is the page being added from the toolbar; the list screens open the same screen with
    // 1 for a new bookmark and 2 for an existing one.
    auto screen = platform::makeRef<AddEditBookmarkController>(0);
    screen->setBookmarkItem(item);
    auto navigation = platform::makeRef<ui::NavigationController>(screen);
    navigation->setContentSizeForViewInPopover(panels::kPopoverSize);
    // The old popover is taken down by hand because closePanel() would also ask the bus to remove
    // this controller, which is about to show the new one.
    if (m_popoverController) {
        m_popoverController->dismissPopoverAnimated(false);
        m_popoverController->setDelegate(nullptr);
    }
    auto popover = platform::makeRef<ui::PopoverController>(navigation);
    popover->setPopoverContentSize(panels::kPopoverSize);
    screen->setPopoverController(popover.get());
    present(popover, anchor);
}

void BookmarkHistory::present(platform::RefPtr<ui::PopoverController> popover, ui::View* anchor)
{
    // The parameter is empty after the move, so the steps below go through the member.
    m_popoverController = std::move(popover);
    m_popoverController->setDelegate(this);
    // The toolbar button stays usable while the panel is open.
    m_popoverController->setPassthroughViews({ platform::RefPtr<ui::View>(anchor) });
    m_popoverController->presentPopoverFromRect(anchor->bounds(), anchor, ui::PopoverArrowDirectionAny, true);
    // This comes after presenting, so the brightness view is raised over the popover that was just
    // put up.
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}

// The removal is requested even when no popover is held, so a close command also retires a
// controller that never showed anything.
void BookmarkHistory::closePanel()
{
    if (m_popoverController) {
        m_popoverController->dismissPopoverAnimated(true);
        m_popoverController->setDelegate(nullptr);
        m_popoverController = nullptr;
    }
    if (GlobalController* bus = GlobalController::instance())
        bus->delayRemoveController(kName);
}

platform::RefPtr<HistoryViewController> BookmarkHistory::getHistoryViewController(int type)
{
    return platform::makeRef<HistoryViewController>(type);
}

// Reached when the popover reports its own dismissal. It asks for the same removal as
// closePanel(), and the destructor then lets go of the popover.
void BookmarkHistory::popoverControllerDidDismissPopover(ui::PopoverController&)
{
    if (GlobalController* bus = GlobalController::instance())
        bus->delayRemoveController(kName);
}
