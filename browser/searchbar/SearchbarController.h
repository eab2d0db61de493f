#pragma once
#include "foundation/bus/IVqController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/PopoverController.h"
#include "platform/ui/controls/TableViewController.h"
#include "platform/ui/controls/TableViewDelegate.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextFieldDelegate.h"

class ISearchEngines;

// The engine list of the engine popover; a check mark on the stored engine.
class SearchEngineController : public ui::TableViewController {
public:
    SearchEngineController();
    void viewDidLoad() override;
    int numberOfRowsInSection(ui::TableView&, int) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
};

// The whole search history, in the agent's order.
class SearchTableViewController : public ui::TableViewController {
public:
    SearchTableViewController();
    int numberOfRowsInSection(ui::TableView&, int) override;
    platform::RefPtr<ui::TableViewCell> cellForRowAtIndexPath(ui::TableView&, ui::IndexPath path) override;
};

// The "Searchbar" controller: the search field at the right of the toolbar.
// While edited it widens over the toolbar, the address bar hides and the
// recent searches show; the query goes into the chosen engine's address.
class SearchbarController : public IVqController, public ui::TextFieldDelegate, public ui::TableViewDelegate, public ui::PopoverControllerDelegate {
public:
    enum Tag { Go = 1, Engine = 3, EngineTable = 200, HistoryTable = 201 };
    // Tries to find the engine's icon, every 0.5 s, for the whole process.
    static constexpr int kIconPollLimit = 30;

    SearchbarController();
    ~SearchbarController() override;
    static void registerControllerClass();
    // The icon poll's count runs once per process (tests: one process, many runs).
    static void resetIconPolls();
    static int iconPolls();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_bgImageView.get(); }
    void createView() override;
    void sizeChanged() override;
    void changeTheme() override { }

    ui::Rect backgroundFrame() const;
    ui::Rect fieldFrame() const;
    ui::Rect goFrame(bool shown) const;
    void buttonCallback(ui::Control& sender);
    void textEditingChanged();
    void timerCallback();
    bool isIconTimerRunning() const { return m_iconTimer != 0; }

    // TextFieldDelegate.
    bool textFieldShouldBeginEditing(ui::TextField&) override;
    void textFieldDidBeginEditing(ui::TextField&) override;
    bool textFieldShouldReturn(ui::TextField&) override;
    void textFieldDidEndEditing(ui::TextField&) override;
    // TableViewDelegate.
    void didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path) override;
    // PopoverControllerDelegate.
    void popoverControllerDidDismissPopover(ui::PopoverController& popover) override;

    ui::TextField* textField() const { return m_textField.get(); }
    ui::Button* searchButton() const { return m_searchButton.get(); }
    ui::ImageView* engineIconView() const { return m_engineIconView.get(); }
    ui::PopoverController* predictPopover() const { return m_predictPopover.get(); }
    ui::PopoverController* enginePopover() const { return m_enginePopover.get(); }
    // The notice shown when a search finds no engine to search with.
    ui::AlertView* noEngineAlert() const { return m_noEngineAlert.get(); }

private:
    void presentHistory(bool animated);
    void presentEngines(bool animated);
    void dismissHistory(bool animated);
    // False when there is no engine to search with.
    bool openSearch(const QString& text);
    void searchInNewPage(const QString& text);
    void showHideAddressbar(bool hide);
    static int engineIndex();

    platform::RefPtr<ui::ImageView> m_bgImageView;
    platform::RefPtr<ui::PopoverController> m_predictPopover;
    platform::RefPtr<ui::TextField> m_textField;
    platform::RefPtr<ui::Button> m_searchButton;
    platform::RefPtr<ui::ImageView> m_engineIconView;
    platform::RefPtr<ui::PopoverController> m_enginePopover;
    platform::RefPtr<ui::AlertView> m_noEngineAlert;
    ISearchEngines* m_searchbarAgent = nullptr;
    bool m_bDoSearch = false;
    platform::RunLoop::TimerId m_iconTimer = 0;
    bool m_widening = false;
};
