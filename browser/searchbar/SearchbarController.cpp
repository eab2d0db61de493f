/*
 * Runs the search field in the toolbar, with its engine button, its Go button and two popovers for
 * past searches and engines. "Global.launch" supplies the engine list and builds the views. An
 * edit then widens the field and opens the history, and however it ends, textFieldDidEndEditing
 * does the clean-up. Whether that end also searches depends on m_bDoSearch, which must be set
 * before the field resigns. Addresses are built from the chosen engine's template and handed to
 * the page manager over the bus. The chosen engine lives in the user defaults under "EngineIndex",
 * which the views and the searches both read.
 */
#include "browser/searchbar/SearchbarController.h"

#include "browser/data/ISearchEngines.h"
#include "browser/pages/PageManager.h"
#include "browser/root/AppChrome.h"
#include "browser/searchbar/SearchUrl.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Font.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/controls/TableView.h"
#include "platform/ui/controls/TableViewCell.h"

using platform::RefPtr;

namespace {

// Shared by all instances, so a new controller goes on with the count already reached until
// resetIconPolls is called.
int s_iconPolls = 0;

RefPtr<ui::Image> image(const char* name) { return ui::Image::imageNamed(QLatin1String(name)); }

GlobalController* bus() { return GlobalController::instance(); }

// Takes a cell the table can reuse, else makes one. A reused cell still shows its former row, so
// callers set every part they use, even the absent checkmark.
RefPtr<ui::TableViewCell> cell(ui::TableView& table)
{
    RefPtr<ui::TableViewCell> made = table.dequeueReusableCellWithIdentifier(QStringLiteral("Cell"));
    if (!made)
        made = platform::makeRef<ui::TableViewCell>(ui::TableViewCellStyle::Default, QStringLiteral("Cell"));
    return made;
}

} // namespace

SearchEngineController::SearchEngineController() : ui::TableViewController(ui::TableViewStyle::Plain) { }

void SearchEngineController::viewDidLoad()
{
    // One row is 44 high, so five engines give a popover 220 high. All rows fit, which is why
    // scrolling can be turned off.
    setContentSizeForViewInPopover(ui::Size(200, 44.0 * ISearchEngines::standard().engineCount()));
    tableView()->setScrollEnabled(false);
}

int SearchEngineController::numberOfRowsInSection(ui::TableView&, int) { return ISearchEngines::standard().engineCount(); }

RefPtr<ui::TableViewCell> SearchEngineController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    ISearchEngines& engines = ISearchEngines::standard();
    RefPtr<ui::TableViewCell> row = cell(table);
    row->imageView()->setImage(engines.iconAtIndex(path.row));
    row->textLabel()->setText(engines.nameAtIndex(path.row));
    const bool chosen = path.row == int(ui::UserDefaults::standard().integerForKey(QStringLiteral("EngineIndex")));
    row->setAccessoryType(chosen ? ui::TableViewCellAccessoryType::Checkmark : ui::TableViewCellAccessoryType::None);
    return row;
}

SearchTableViewController::SearchTableViewController() : ui::TableViewController(ui::TableViewStyle::Plain) { }

int SearchTableViewController::numberOfRowsInSection(ui::TableView&, int) { return ISearchEngines::standard().searchHistoryCount(); }

RefPtr<ui::TableViewCell> SearchTableViewController::cellForRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    RefPtr<ui::TableViewCell> row = cell(table);
    row->textLabel()->setText(ISearchEngines::standard().historyAtIndex(path.row));
    return row;
}

SearchbarController::SearchbarController() = default;

// The timer captures this, and the popovers and the field point back to it as their delegate. All
// of these links are cut first, as those objects may be held elsewhere and outlive the controller.
SearchbarController::~SearchbarController()
{
    if (m_iconTimer)
        platform::RunLoop::main().cancelTimer(m_iconTimer);
    for (auto* popover : { m_predictPopover.get(), m_enginePopover.get() }) {
        if (popover)
            popover->setDelegate(nullptr);
    }
    if (m_textField)
        m_textField->setDelegate(nullptr);
    if (m_searchButton)
        m_searchButton->removeFromSuperview();
    if (m_bgImageView)
        m_bgImageView->removeFromSuperview();
}

void SearchbarController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("Searchbar"),
        [] { return RefPtr<IVqController>(new SearchbarController()); });
}

void SearchbarController::resetIconPolls() { s_iconPolls = 0; }

int SearchbarController::iconPolls() { return s_iconPolls; }

// Read afresh on each call, so a choice made in the engine list applies to the next search without
// being passed on.
int SearchbarController::engineIndex() { return int(ui::UserDefaults::standard().integerForKey(QStringLiteral("EngineIndex"))); }

// Gives the field's background one of three places. At rest its right edge stays 52 short of the
// application width: in portrait at 768 it runs from 576 to 716, in landscape at 1024 from 717 to
// 972. During an edit it starts at 208 and takes the toolbar width less 297, so a toolbar of 768
// gives 471 and an end at 679. Without a bus it assumes portrait and a width of 768.
ui::Rect SearchbarController::backgroundFrame() const
{
    const bool portrait = !bus() || AppChrome::inPortrait();
    const double app = bus() ? AppChrome::appFrame().width() : 768;
    if (m_textField && m_textField->isEditing()) {
        const double toolbar = m_bgImageView && m_bgImageView->superview() ? m_bgImageView->superview()->bounds().width() : app;
        return ui::Rect(208, 4, toolbar - 297, 32);
    }
    return portrait ? ui::Rect(app - 192, 4, 140, 32) : ui::Rect(app - 307, 4, 255, 32);
}

// The text field sits inside the background with 6 free on each side: 140 - 12 = 128 in portrait,
// 255 - 12 = 243 in landscape. It must therefore be set together with the background's frame.
ui::Rect SearchbarController::fieldFrame() const
{
    if (m_textField && m_textField->isEditing())
        return ui::Rect(6, 0, backgroundFrame().width() - 12, 32);
    const bool portrait = !bus() || AppChrome::inPortrait();
    return ui::Rect(6, 0, portrait ? 128 : 243, 32);
}

// Hidden means just beyond the toolbar's right edge, from where the button slides in. Shown, on a
// toolbar of 768, it runs from 685 to 758, which leaves 6 to the widened field and 10 to the edge.
ui::Rect SearchbarController::goFrame(bool shown) const
{
    const double toolbar = m_bgImageView && m_bgImageView->superview() ? m_bgImageView->superview()->bounds().width() : 768;
    return ui::Rect(shown ? toolbar - 83 : toolbar, 4, 73, 32);
}

// Builds the views once; a repeated launch message returns at the guard. The agent should be set
// before, as the first engine icon is asked of it here.
void SearchbarController::createView()
{
    if (m_bgImageView)
        return;
    RefPtr<ui::Image> field = image("toolbar/top_toolbar_input_nor.png");
    m_bgImageView = platform::makeRef<ui::ImageView>(field ? field->stretchableImage(25, 15) : nullptr);
    m_bgImageView->setUserInteractionEnabled(true);
    m_bgImageView->setFrame(backgroundFrame());

    m_textField = platform::makeRef<ui::TextField>(fieldFrame());
    m_textField->setExclusiveTouch(true);
    m_textField->setFont(ui::Font::systemFontOfSize(16));
    m_textField->setDelegate(this);
    m_textField->setLeftViewMode(ui::TextFieldViewMode::Always);
    m_textField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    m_textField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    m_textField->setReturnKeyType(ui::ReturnKeyType::Search);
    m_textField->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    m_textField->setAutocorrectionType(ui::TextAutocorrectionType::No);
    m_textField->setPlaceholder(LanguageImpl::localizedString(QStringLiteral("Search")));
    m_textField->addAction(ui::ControlEventEditingChanged, [this](ui::Control&, ui::Event*) { textEditingChanged(); });
    m_bgImageView->addSubview(m_textField);

    auto engineButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 35, 32));
    engineButton->setBackgroundColor(ui::clearColor());
    engineButton->setTag(Engine);
    engineButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& c, ui::Event*) { buttonCallback(c); });
    m_engineIconView = platform::makeRef<ui::ImageView>(ui::Rect(0, 8, 16, 16));
    // The icon and the arrow lie on top of the engine button and must let touches through to it.
    m_engineIconView->setUserInteractionEnabled(false);
    RefPtr<ui::Image> icon = m_searchbarAgent ? m_searchbarAgent->iconAtIndex(engineIndex()) : nullptr;
    // The engine's icon may not be there yet. A stock icon then fills the place, and the timer
    // below looks again every half second.
    m_engineIconView->setImage(icon ? icon : image("tabbar/top_tab_favicon_home.png"));
    engineButton->addSubview(m_engineIconView);
    auto arrow = platform::makeRef<ui::ImageView>(image("toolbar/top_toolbar_search_input_arrow.png"));
    arrow->setFrame(ui::Rect(20, 0, 11, 32));
    arrow->setUserInteractionEnabled(false);
    engineButton->addSubview(arrow);
    m_textField->setLeftView(engineButton);
    if (!icon)
        m_iconTimer = platform::RunLoop::main().addTimer(0.5, 0.5, [this] { timerCallback(); });

    // Acquiring makes the toolbar if the bus has not made it yet, so the order in which the two
    // controllers are launched does not matter. Without a toolbar view the bar is built but has no
    // parent.
    RefPtr<IVqController> toolbar = bus() ? bus()->acquireController(QStringLiteral("Toolbar")) : nullptr;
    if (ui::View* view = toolbar ? toolbar->theView() : nullptr) {
        view->addSubview(m_bgImageView);
        m_bgImageView->setFrame(backgroundFrame());
    }
}

// Looks for the chosen engine's icon and stops the timer once it is found or the polls are used
// up. A timer id of 0 means none is running, so it is zeroed with each cancel and neither the
// second branch nor the destructor cancels it twice.
void SearchbarController::timerCallback()
{
    // The count is the process's: the last call still tries once more.
    if (++s_iconPolls > kIconPollLimit && m_iconTimer) {
        platform::RunLoop::main().cancelTimer(m_iconTimer);
        m_iconTimer = 0;
    }
    if (RefPtr<ui::Image> icon = m_searchbarAgent ? m_searchbarAgent->iconAtIndex(engineIndex()) : nullptr) {
        m_engineIconView->setImage(icon);
        if (m_iconTimer)
            platform::RunLoop::main().cancelTimer(m_iconTimer);
        m_iconTimer = 0;
    }
}

// Asks the toolbar to hide or show its other items. The search bar names itself as the exception,
// since it needs their room while it is being edited.
void SearchbarController::showHideAddressbar(bool hide)
{
    auto message = CommandMessage::make(QStringLiteral("Toolbar.showHideOthers"));
    message->set(QStringLiteral("action"), hide ? QStringLiteral("hide") : QStringLiteral("show"));
    message->set(QStringLiteral("except"), QStringLiteral("Searchbar"));
    bus()->sendMessage(message, QStringLiteral("Toolbar"));
}

bool SearchbarController::textFieldShouldBeginEditing(ui::TextField&)
{
    // Each edit starts as one that will not search; the return key and the Go button change that.
    m_bDoSearch = false;
    return true;
}

// Turns the bar to its editing layout: it comes to the front, the other items go, and a new Go
// button slides in while the field widens. The history opens once the animation is done, so that
// it is anchored to the field's final place.
void SearchbarController::textFieldDidBeginEditing(ui::TextField&)
{
    ui::View* toolbar = m_bgImageView->superview();
    if (toolbar)
        toolbar->bringSubviewToFront(m_bgImageView.get());
    showHideAddressbar(true);
    m_searchButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, goFrame(false));
    m_searchButton->setTag(Go);
    m_searchButton->setAdjustsImageWhenHighlighted(false);
    m_searchButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_searchButton->setBackgroundImage(image("toolbar/top_toolbar_input_btn_go_nor.png"), ui::ControlStateNormal);
    m_searchButton->setBackgroundImage(image("toolbar/top_toolbar_input_btn_go_press.png"), ui::ControlStateHighlighted);
    m_searchButton->setTitle(LanguageImpl::localizedString(QStringLiteral("Search")), ui::ControlStateNormal);
    m_searchButton->setTitleColor(ui::rgba(87, 60, 57), ui::ControlStateNormal);
    m_searchButton->setTitleColor(ui::whiteColor(), ui::ControlStateHighlighted);
    m_searchButton->setTitleColor(ui::rgba(171, 153, 150), ui::ControlStateDisabled);
    m_searchButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& c, ui::Event*) { buttonCallback(c); });
    // The field may hold text already; after this textEditingChanged keeps the state up to date.
    m_searchButton->setEnabled(!m_textField->text().isEmpty());
    if (toolbar)
        toolbar->addSubview(m_searchButton);
    // The animation blocks keep their own reference, because m_searchButton may be cleared or
    // replaced before they finish.
    RefPtr<ui::Button> button = m_searchButton;
    ui::View::animate(0.3, [this, button] {
        button->setFrame(goFrame(true));
        m_bgImageView->setFrame(backgroundFrame());
        m_textField->setFrame(fieldFrame());
    }, [this, button](bool) {
        // If this edit has ended, or a newer one has made its own button, the late completion must
        // not open a history for it.
        if (m_textField->isEditing() && m_searchButton == button)
            presentHistory(true);
    });
}

// Shows past searches under the field. The list reports to this controller, and its tag lets
// didSelectRowAtIndexPath tell it from the engine list.
void SearchbarController::presentHistory(bool animated)
{
    auto list = platform::makeRef<SearchTableViewController>();
    list->setContentSizeForViewInPopover(ui::Size(300, 300));
    list->tableView()->setTag(HistoryTable);
    list->tableView()->setDelegate(this);
    m_predictPopover = platform::makeRef<ui::PopoverController>(list);
    m_predictPopover->setDelegate(this);
    // Touches on the field and the Go button have to reach them while the popover is up; otherwise
    // tapping Go would count as a tap outside and end the edit without a search.
    std::vector<RefPtr<ui::View>> pass { m_textField };
    if (m_searchButton)
        pass.insert(pass.begin(), m_searchButton);
    m_predictPopover->setPassthroughViews(pass);
    m_predictPopover->presentPopoverFromRect(m_textField->bounds(), m_textField.get(), ui::PopoverArrowDirectionUp, animated);
    // The popover has just come up above the brightness overlay, so the overlay is raised again to
    // dim it too.
    AppChrome::bringBrightnessViewToFront();
}

void SearchbarController::presentEngines(bool animated)
{
    auto list = platform::makeRef<SearchEngineController>();
    list->tableView()->setTag(EngineTable);
    list->tableView()->setDelegate(this);
    m_enginePopover = platform::makeRef<ui::PopoverController>(list);
    m_enginePopover->setDelegate(this);
    m_enginePopover->presentPopoverFromRect(m_engineIconView->bounds(), m_engineIconView.get(), ui::PopoverArrowDirectionUp, animated);
    AppChrome::bringBrightnessViewToFront();
}

// Takes the history popover down and lets go of it; does nothing if there is none.
void SearchbarController::dismissHistory(bool animated)
{
    if (!m_predictPopover)
        return;
    // The member is emptied before the dismissal, so a delegate call during it no longer matches
    // m_predictPopover and cannot end the edit a second time.
    RefPtr<ui::PopoverController> popover = std::move(m_predictPopover);
    if (popover->isPopoverVisible())
        popover->dismissPopoverAnimated(animated);
    popover->setDelegate(nullptr);
}

// Does not search itself: giving up the focus leads to textFieldDidEndEditing, which finds the
// flag set.
bool SearchbarController::textFieldShouldReturn(ui::TextField&)
{
    m_bDoSearch = true;
    m_textField->resignFirstResponder();
    return true;
}

// Sends the address for the text to the page manager. False means that nothing was sent, either
// for want of an engine template or because the text could not be encoded.
bool SearchbarController::openSearch(const QString& text)
{
    std::optional<QString> href = m_searchbarAgent ? m_searchbarAgent->hrefAtIndex(engineIndex()) : std::nullopt;
    std::optional<QString> url = href ? buildSearchUrl(*href, text) : std::nullopt;
    if (!url)
        return false;
    auto message = CommandMessage::make(QStringLiteral("PageManager.openUrl"));
    message->set(QStringLiteral("url"), *url);
    bus()->postMessage(message, QStringLiteral("PageManager"));
    return true;
}

// Common end of every edit: searches if asked to, then closes the history, empties the field and
// animates back to the resting layout. The text is copied first because the field is cleared
// further down.
void SearchbarController::textFieldDidEndEditing(ui::TextField&)
{
    const QString text = m_textField->text();
    if (!text.isEmpty() && m_bDoSearch) {
        // A text that was not searched is no search history.
        const bool engine = m_searchbarAgent && m_searchbarAgent->hrefAtIndex(engineIndex());
        if (!engine) {
            m_noEngineAlert = platform::makeRef<ui::AlertView>(QString(), LanguageImpl::localizedString(QStringLiteral("NoSearchEngine")),
                                                               nullptr, LanguageImpl::localizedString(QStringLiteral("OK")));
            m_noEngineAlert->show();
        } else if (openSearch(text) && !ui::UserDefaults::standard().boolForKey(QStringLiteral("NoFootmark")) && m_searchbarAgent) {
            m_searchbarAgent->addHistory(text);
        }
    }
    showHideAddressbar(false);
    dismissHistory(true);
    m_textField->setText(QString());
    RefPtr<ui::Button> button = m_searchButton;
    // The frame methods ask isEditing again inside the block, so with the edit over they yield the
    // resting places.
    ui::View::animate(0.3, [this, button] {
        if (button)
            button->setFrame(goFrame(false));
        m_bgImageView->setFrame(backgroundFrame());
        m_textField->setFrame(fieldFrame());
    }, [this, button](bool) {
        if (button)
            button->removeFromSuperview();
        // A new edit may have begun during the animation; its button stays, and only the one this
        // edit used is dropped.
        if (m_searchButton == button)
            m_searchButton = nullptr;
    });
}

void SearchbarController::textEditingChanged()
{
    if (m_searchButton)
        m_searchButton->setEnabled(!m_textField->text().isEmpty());
}

// Tells the two buttons apart by tag. Go ends the edit with the search flag set, as the return key
// does.
void SearchbarController::buttonCallback(ui::Control& sender)
{
    if (sender.tag() == Go) {
        m_bDoSearch = true;
        m_textField->resignFirstResponder();
    } else if (sender.tag() == Engine) {
        presentEngines(true);
    }
}

// Serves both lists. A history row opens its search and ends the edit; an engine row changes the
// icon, stores the choice and closes the list.
void SearchbarController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (table.tag() == HistoryTable) {
        std::optional<QString> href = m_searchbarAgent ? m_searchbarAgent->hrefAtIndex(engineIndex()) : std::nullopt;
        std::optional<QString> url = href ? buildSearchUrl(*href, m_searchbarAgent->historyAtIndex(path.row)) : std::nullopt;
        // Without a template nothing opens and editing goes on.
        if (!url)
            return;
        auto message = CommandMessage::make(QStringLiteral("PageManager.openUrl"));
        message->set(QStringLiteral("url"), *url);
        bus()->postMessage(message, QStringLiteral("PageManager"));
        // The address is already on its way, so the end of the edit must not search for the typed
        // text as well.
        m_bDoSearch = false;
        m_textField->resignFirstResponder();
    } else if (table.tag() == EngineTable) {
        // An engine whose icon is not available is still chosen; the former icon then stays in
        // view.
        if (RefPtr<ui::Image> icon = m_searchbarAgent ? m_searchbarAgent->iconAtIndex(path.row) : nullptr)
            m_engineIconView->setImage(icon);
        ui::UserDefaults::standard().setInteger(path.row, QStringLiteral("EngineIndex"));
        ui::UserDefaults::standard().synchronize();
        // Moved out of the member first, so a dismissal callback finds no engine popover to
        // release again.
        if (RefPtr<ui::PopoverController> popover = std::move(m_enginePopover)) {
            popover->dismissPopoverAnimated(true);
            popover->setDelegate(nullptr);
        }
    }
}

// Handles a popover that has gone away, told apart by its address. The engine list is simply
// released. For the history the edit is ended too, and textFieldDidEndEditing then releases the
// popover through dismissHistory.
void SearchbarController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    if (&popover == m_enginePopover.get()) {
        m_enginePopover->setDelegate(nullptr);
        m_enginePopover = nullptr;
    } else if (&popover == m_predictPopover.get() && m_textField->isEditing()) {
        // A tap outside the history ends the edit without a search.
        m_bDoSearch = false;
        m_textField->resignFirstResponder();
    }
}

// Opens a search for the given text in a new page, in front and right after the current one. With
// page 2 current the index is 3; without a page manager it is -1 + 1 = 0. The field and the
// history are left alone.
void SearchbarController::searchInNewPage(const QString& text)
{
    std::optional<QString> href = m_searchbarAgent ? m_searchbarAgent->hrefAtIndex(engineIndex()) : std::nullopt;
    std::optional<QString> url = href ? buildSearchUrl(*href, text) : std::nullopt;
    if (!url)
        return;
    PageManager* pages = PageManager::current();
    auto message = CommandMessage::make(QStringLiteral("PageManager.addNewPage"));
    message->set(QStringLiteral("url"), *url);
    message->set(QStringLiteral("atIndex"), (pages ? pages->currentPageIndex() : -1) + 1);
    message->set(QStringLiteral("inBackground"), false);
    bus()->postMessage(message, QStringLiteral("PageManager"));
}

// Lays the bar out for the new size, keeping the editing layout during an edit. The frames come
// first, because visible popovers are then closed and presented again from the field's and the
// icon's new places.
void SearchbarController::sizeChanged()
{
    if (!m_bgImageView)
        return;
    m_bgImageView->setFrame(backgroundFrame());
    m_textField->setFrame(fieldFrame());
    if (m_predictPopover && m_predictPopover->isPopoverVisible()) {
        m_predictPopover->dismissPopoverAnimated(false);
        m_predictPopover->presentPopoverFromRect(m_textField->bounds(), m_textField.get(), ui::PopoverArrowDirectionUp, false);
        AppChrome::bringBrightnessViewToFront();
    }
    if (m_enginePopover && m_enginePopover->isPopoverVisible()) {
        m_enginePopover->dismissPopoverAnimated(false);
        m_enginePopover->presentPopoverFromRect(m_engineIconView->bounds(), m_engineIconView.get(), ui::PopoverArrowDirectionUp, true);
        AppChrome::bringBrightnessViewToFront();
    }
}

void SearchbarController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        // Set before createView, which asks it for the engine icon.
        m_searchbarAgent = &ISearchEngines::standard();
        createView();
    } else if (command == QLatin1String("Global.search")) {
        // A search may be requested before launch; it needs the engine list but none of the views.
        if (!m_searchbarAgent)
            m_searchbarAgent = &ISearchEngines::standard();
        searchInNewPage(message.get<QString>(QStringLiteral("string")));
    }
}
