#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableViewController.h"
#include "port/window/WindowCommands.h"

// A select list's popup as the engine copied it (window command 13). The
// shell applies the engine's focus rule to the copy, never to the engine's
// own object.
class PopupMenuSnapshot {
public:
    explicit PopupMenuSnapshot(const PopupMenuRecord& record);

    int id() const { return m_id; }
    int listSize() const { return int(m_rows.size()); }
    // Null outside the list.
    QString itemText(int index) const;
    int focusedIndex() const { return m_focusedIndex; }
    // False, changing nothing, outside the list, for the focused row and for
    // a disabled one.
    bool setFocusedIndex(int index);
    bool itemIsLabel(int index) const;
    bool itemIsSelected(int index) const;

private:
    bool inList(int index) const { return index >= 0 && index < listSize(); }

    int m_id = 0;
    std::vector<PopupRow> m_rows;
    int m_focusedIndex = 0;
};

// Where a popup's answers go: the chosen row (engine command 41 with the
// popup's id) and the hiding of the menu once chosen.
struct PopupChoiceSink {
    std::function<void(int row)> choose;
    std::function<void()> hide;
};

// The table inside the popover: the rows' texts with a check on the chosen one.
class PopupMenuContentControllerIpad : public ui::TableViewController {
public:
    PopupMenuContentControllerIpad(std::shared_ptr<PopupMenuSnapshot> menu, PopupChoiceSink sink);

    void refreshData();
    void selectIndexAndHideIfNeeded(int index);
    void hideIfNeeded();
    // The popover closes here too: the engine takes a choice without posting
    // a hide of its own.
    void setDismissHandler(std::function<void()> dismiss) { m_dismiss = std::move(dismiss); }

    const QStringList& menuTextArray() const { return m_menuTextArray; }
    int selectedIndex() const { return m_selectedIndex; }
    int menuItemCount() const { return m_menuItemCount; }

    void viewWillAppear(bool animated) override;
    int numberOfRowsInSection(ui::TableView&, int) override { return int(m_menuTextArray.size()); }
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;

private:
    QStringList m_menuTextArray;
    int m_selectedIndex = -1;
    int m_menuItemCount = 0;
    std::shared_ptr<PopupMenuSnapshot> m_popupMenuVq;
    PopupChoiceSink m_sink;
    std::function<void()> m_dismiss;
};

// Owns the popover of one engine popup (by its id).
class SelectPopover : public platform::RefCounted, public ui::PopoverControllerDelegate {
public:
    static constexpr double kWidth = 320;
    static constexpr double kRowHeight = 44.5;

    SelectPopover(const PopupMenuRecord& menu, PopupChoiceSink sink);
    ~SelectPopover() override;

    int popupId() const { return m_popupMenuVq->id(); }
    PopupMenuSnapshot& popupMenuVq() const { return *m_popupMenuVq; }
    ui::PopoverController* popupMenuPopover() const { return m_popupMenuPopover.get(); }
    PopupMenuContentControllerIpad* popupMenuContent() const { return m_popupMenuContent; }

    void refreshData();
    void setRect(const ui::Rect& rect, ui::View* view);
    void dismiss();
    int getItemCount() const;

    void popoverControllerDidDismissPopover(ui::PopoverController&) override;

private:
    platform::RefPtr<ui::PopoverController> m_popupMenuPopover;
    PopupMenuContentControllerIpad* m_popupMenuContent = nullptr; // the popover keeps it
    std::shared_ptr<PopupMenuSnapshot> m_popupMenuVq;
};
