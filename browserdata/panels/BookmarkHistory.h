#pragma once
#include "foundation/bus/IVqController.h"
#include "platform/ui/controls/PopoverController.h"

class BookmarkEntry;
class HistoryViewController;

// A chosen bookmark or history entry: its address loads in the current page
// and the whole panel closes.
void openItemAndClosePanel(const QString& url);

class BookmarkViewControllerDelegate {
public:
    virtual ~BookmarkViewControllerDelegate() = default;
    virtual platform::RefPtr<HistoryViewController> getHistoryViewController(int type) = 0;
};

// The bookmark panel on the command bus ("BookmarkHistory"): a popover over
// the toolbar's button with the bookmark and history lists, and the small
// popover that adds the current page. It leaves the registry when its
// popover closes.
class BookmarkHistory : public IVqController, public ui::PopoverControllerDelegate, public BookmarkViewControllerDelegate {
public:
    static void registerControllerClass();

    ~BookmarkHistory() override;
    void handleMessage(const CommandMessage& message) override;

    void showPanelFromView(ui::View* anchor);
    void addBookmark(platform::RefPtr<BookmarkEntry> item, ui::View* anchor);
    void closePanel();
    platform::RefPtr<HistoryViewController> getHistoryViewController(int type) override;
    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

    ui::PopoverController* popover() const { return m_popoverController.get(); }

private:
    void present(platform::RefPtr<ui::PopoverController> popover, ui::View* anchor);

    platform::RefPtr<ui::PopoverController> m_popoverController;
};
