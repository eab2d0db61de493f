/*
 * Runs the toolbar's address field through its two layouts, at rest and editing, and keeps its
 * text, progress strip and buttons in step with the active page. Page state arrives as bus
 * messages in handleMessage; user actions leave as messages to the page manager, bookmarks or
 * navigation page. An editing session goes from textFieldShouldBeginEditing through
 * textFieldDidBeginEditing and presentSuggestions to textFieldDidEndEditing. Throughout it,
 * m_originalURL holds the text to put back and m_shouldRecoverURL says whether to do so.
 * createView must come first, since most of the other methods use the views it builds.
 */
#include "browser/addressbar/AddressbarController.h"

#include "browser/addressbar/AddWebsiteController.h"
#include "browser/addressbar/AddressTableViewController.h"
#include "browser/data/IAddressCompletion.h"
#include "browser/data/ISettingAgent.h"
#include "browser/pages/PageAddress.h"
#include "browser/pages/PageManager.h"
#include "browser/pages/PageNotices.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Font.h"
#include "platform/ui/controls/TableView.h"

#include <cmath>

namespace {

// Callers check the result for null and fall back to fixed sizes or skip the message, so the bar
// can also be built without a bus.
GlobalController* bus()
{
    return GlobalController::instance();
}

platform::RefPtr<ui::Image> themed(const char* name)
{
    return ui::Image::imageNamed(QLatin1String(name));
}

// The left and top values are the cap sizes that keep their shape while the rest of the image
// stretches. An image that was not found gives null instead of a call on a null pointer.
platform::RefPtr<ui::Image> stretched(const char* name, int left, int top)
{
    platform::RefPtr<ui::Image> image = themed(name);
    return image ? image->stretchableImage(left, top) : nullptr;
}

// Text color at rest; editing turns the text black and textFieldDidEndEditing brings this one
// back.
const ui::Color kRestColor = ui::rgba(144, 143, 142);

// Asks the toolbar to hide or show its items apart from the address bar, which needs their room
// while editing. Each "hide" at the start of editing is paired with a "show" at its end.
void showHideOthers(const char* action)
{
    if (!bus())
        return;
    auto message = CommandMessage::make(QStringLiteral("Toolbar.showHideOthers"));
    message->set(QStringLiteral("action"), QString::fromLatin1(action));
    message->set(QStringLiteral("except"), QStringLiteral("Addressbar"));
    bus()->sendMessage(message, QStringLiteral("Toolbar"));
}

// The pointer is borrowed from the toolbar controller, so callers use it at once and do not store
// it.
ui::View* toolbarView()
{
    if (!bus())
        return nullptr;
    auto toolbar = bus()->acquireController(QStringLiteral("Toolbar"));
    return toolbar ? toolbar->theView() : nullptr;
}

} // namespace

FullScreenProgressBar::FullScreenProgressBar()
    : ui::ImageView(stretched("progress/fs_progress_bg.png", 24, 20))
{
    // Without a root view a 768 by 1024 screen is assumed. There the bar gets x = 384 - 150 = 234
    // and y = 1024 - 58 = 966, which centers it and leaves 16 below its height of 42.
    const ui::Rect bounds = bus() && bus()->theView() ? bus()->theView()->bounds() : ui::Rect(0, 0, 768, 1024);
    setFrame(ui::Rect(bounds.width() * 0.5 - 150, bounds.height() - 58, 300, 42));
    // The flexible left, right and top margins keep the bar centered and at the same distance from
    // the bottom when the root view changes size.
    setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin);
    m_progressBgView = platform::makeRef<ui::ImageView>(stretched("progress/fs_progress_bar_bg.png", 4, 4));
    m_progressBgView->setFrame(ui::Rect(17, 16, 266, 10));
    addSubview(m_progressBgView);
    m_progressView = platform::makeRef<ui::ImageView>(stretched("progress/fs_progress_bar.png", 4, 4));
    // The fill lies exactly over the track and starts with no width; 17 on either side of 266
    // makes up the full 300.
    m_progressView->setFrame(ui::Rect(17, 16, 0, 10));
    addSubview(m_progressView);
}

void FullScreenProgressBar::setProgress(double p)
{
    m_progressView->setFrame(ui::Rect(17, 16, p * m_progressBgView->frame().width(), 10));
}

AddressbarController::AddressbarController() = default;

// The field and popovers are reference counted and hold this object as a plain delegate pointer.
// Clearing it keeps one that lives on from calling into a destroyed controller.
AddressbarController::~AddressbarController()
{
    if (m_textField)
        m_textField->setDelegate(nullptr);
    if (m_predictPopover)
        m_predictPopover->setDelegate(nullptr);
    if (m_addtoPopover)
        m_addtoPopover->setDelegate(nullptr);
    // The Go button sits in the toolbar's view, which may outlive the bar.
    if (m_gotoButton)
        m_gotoButton->removeFromSuperview();
}

void AddressbarController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("Addressbar"),
        [] { return platform::RefPtr<IVqController>(new AddressbarController()); });
}

// Reads the stored setting, which createView uses for the first icon; later changes come with the
// Global.NoFootmark message.
bool AddressbarController::isNoFootmarkMode()
{
    return ISettingAgent::standard().boolForKey(QStringLiteral("NoFootmark"));
}

// Computes the frames for both layouts: 0 is the background within the toolbar, 1 the text field
// within the background, and other values give an empty rectangle. Frame 1 while editing is
// derived from the background's current width, so frame 0 has to be applied before frame 1 is
// asked for.
ui::Rect AddressbarController::getViewFrame(int which) const
{
    const bool portrait = !bus() || AppChrome::inPortrait();
    const double w = bus() ? AppChrome::appFrame().width() : 768;
    if (which == 0) {
        if (editing()) {
            // With a toolbar 768 wide the background becomes 768 - 99 - 198 = 471 wide and ends at
            // 679, just short of the Go button, which comes to rest at 768 - 83 = 685.
            const double s = m_bgImageView && m_bgImageView->superview() ? m_bgImageView->superview()->bounds().width() : w;
            return ui::Rect(208, 4, s - 99 - 198, 32);
        }
        // At rest a portrait width of 768 gives 362 and a landscape width of 1024 gives 503. The
        // field inside ends at 35 + 324 = 359 or 35 + 466 = 501, so the strip constants and these
        // margins have to change together.
        return ui::Rect(208, 4, w - (portrait ? 406 : 521), 32);
    }
    if (which == 1) {
        if (editing())
            return ui::Rect(5, 0, (m_bgImageView ? m_bgImageView->bounds().width() : 0) - 10, 32);
        return ui::Rect(35, 0, portrait ? kPortraitStrip : kLandscapeStrip, 32);
    }
    return ui::Rect(0, 0, 0, 0);
}

double AddressbarController::stripWidth() const
{
    return !bus() || AppChrome::inPortrait() ? kPortraitStrip : kLandscapeStrip;
}

// Builds the views once; a second call returns early, so both a direct call and Global.launch may
// lead here. The order matters: the field must exist before onSetNoFootmark, and the button and
// its four images before setRightButtonState, as those two methods return early or set null images
// otherwise.
void AddressbarController::createView()
{
    if (m_bgImageView)
        return;
    m_bgImageView = platform::makeRef<ui::ImageView>(stretched("toolbar/top_toolbar_input_nor.png", 25, 15));
    m_bgImageView->setFrame(getViewFrame(0));
    // Image views ignore touches unless told otherwise, and the field and buttons inside this one
    // need them.
    m_bgImageView->setUserInteractionEnabled(true);

    m_addtoButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 32, 32));
    m_addtoButton->setImage(themed("toolbar/top_toolbar_input_add_nor.png"), ui::ControlStateNormal);
    m_addtoButton->setImage(themed("toolbar/top_toolbar_input_add_press.png"), ui::ControlStateHighlighted);
    m_addtoButton->setTag(AddTo);
    m_addtoButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& c, ui::Event*) { buttonCallback(c); });
    m_bgImageView->addSubview(m_addtoButton);

    m_innerProgressView = platform::makeRef<ui::ImageView>(stretched("toolbar/top_toolbar_input_progress.png", 1, 1));
    // The strip starts at 32, right after the add-to button, and is added before the text field so
    // that it is drawn beneath the text.
    m_innerProgressView->setFrame(ui::Rect(32, 0, 0, 32));
    m_innerProgressView->setAlpha(0.5);
    m_bgImageView->addSubview(m_innerProgressView);

    m_textField = platform::makeRef<ui::TextField>(getViewFrame(1));
    m_textField->setExclusiveTouch(true);
    m_textField->setFont(ui::Font::systemFontOfSize(16));
    m_textField->setDelegate(this);
    m_textField->setTextColor(kRestColor);
    m_textField->setRightViewMode(ui::TextFieldViewMode::Always);
    // The no-footmark icon set as the left view gives way to the text while editing.
    m_textField->setLeftViewMode(ui::TextFieldViewMode::UnlessEditing);
    onSetNoFootmark(isNoFootmarkMode());
    m_textField->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
    m_textField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    m_textField->setReturnKeyType(ui::ReturnKeyType::Go);
    m_textField->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
    m_textField->setAutocorrectionType(ui::TextAutocorrectionType::No);
    m_textField->setKeyboardType(ui::KeyboardType::URL);
    m_textField->setPlaceholder(LanguageImpl::localizedString(QStringLiteral("EnterUri")));
    m_textField->addAction(ui::ControlEventEditingChanged, [this](ui::Control&, ui::Event*) { textEditingChanged(); });
    m_bgImageView->addSubview(m_textField);

    m_normalRefreshImage = themed("toolbar/top_toolbar_input_refresh_nor.png");
    m_highlightedRefreshImage = themed("toolbar/top_toolbar_input_refresh_press.png");
    m_normalStopImage = themed("toolbar/top_toolbar_input_close_nor.png");
    m_highlightedStopImage = themed("toolbar/top_toolbar_input_close_press.png");

    m_rightButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(0, 0, 32, 32));
    m_rightButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_textField->setRightView(m_rightButton);
    setRightButtonState(Refresh);
    m_rightButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& c, ui::Event*) { buttonCallback(c); });

    if (ui::View* toolbar = toolbarView())
        toolbar->addSubview(m_bgImageView);
}

// Changes the icon only and stores nothing. Before createView there is no field and the call has
// no effect, but createView reads the setting itself.
void AddressbarController::onSetNoFootmark(bool enable)
{
    if (!m_textField)
        return;
    m_textField->setLeftView(enable ? platform::makeRef<ui::ImageView>(themed("toolbar/top_toolbar_input_icon_no_trace.png")) : nullptr);
}

// One button serves as both refresh and stop. The tag is the state: buttonCallback reads it when
// the button is tapped, so image and tag must change together.
void AddressbarController::setRightButtonState(int state)
{
    if (!m_rightButton)
        return;
    m_rightButton->setTag(state);
    if (state == Refresh) {
        m_rightButton->setImage(m_normalRefreshImage, ui::ControlStateNormal);
        m_rightButton->setImage(m_highlightedRefreshImage, ui::ControlStateHighlighted);
    } else if (state == Stop) {
        m_rightButton->setImage(m_normalStopImage, ui::ControlStateNormal);
        m_rightButton->setImage(m_highlightedStopImage, ui::ControlStateHighlighted);
    }
}

// Drives the right button, the strip in the field and, in full-screen mode, the bottom bar from
// one fraction.
void AddressbarController::setProgress(float p, bool animated)
{
    if (m_bottomProgressView)
        m_bottomProgressView->setProgress(p);
    // Only exactly 1 counts as finished. Anything else, 0 included, shows the stop button and the
    // bottom bar.
    const bool finished = p == 1.0f;
    setRightButtonState(finished ? Refresh : Stop);
    if (m_bottomProgressView)
        m_bottomProgressView->setHidden(finished);
    if (!m_innerProgressView)
        return;
    // Whole units only: in portrait 0.5 gives 324 * 0.5 = 162, and in landscape 0.33 gives 153.78,
    // cut to 153.
    const ui::Rect strip(32, 0, std::trunc(stripWidth() * p), 32);
    if (animated) {
        // The blocks hold their own reference to the strip and not the controller, so a late
        // completion still has a valid view. When finished, the strip first runs to full width and
        // then collapses to zero.
        platform::RefPtr<ui::ImageView> view = m_innerProgressView;
        ui::View::animate(0.1, [view, strip] { view->setFrame(strip); }, [view, finished](bool) {
            if (finished)
                view->setFrame(ui::Rect(32, 0, 0, 32));
        });
    } else {
        m_innerProgressView->setFrame(finished ? ui::Rect(32, 0, 0, 32) : strip);
    }
}

// Brings the bar in line with a page, ignoring a null or inactive property so that background
// pages do not overwrite the address shown.
void AddressbarController::updateStatus(WebProperty* property)
{
    if (!property || !property->isActive() || !m_textField)
        return;
    const QString url = property->url();
    const bool internal = url.startsWith(QLatin1String("ext:"));
    m_addtoButton->setEnabled(!internal);
    setProgress(property->progress(), false);
    // Internal ext: pages show an empty field. Other pages show the full address while loading and
    // the short form once progress is 1.
    const QString text = internal ? QString() : property->progress() != 1.0f ? url : shortDisplayURL(url);
    if (editing()) {
        // The user's typing is left alone: the new text goes into m_originalURL and appears only
        // if the edit is abandoned.
        m_innerProgressView->setFrame(ui::Rect(32, 0, 0, 32));
        setOriginalURL(text);
    } else {
        m_textField->setText(text);
    }
}

void AddressbarController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        createView();
    } else if (const auto* status = message.body<PageStatusNotice>()) {
        updateStatus(status->property.get());
    } else if (command == QLatin1String("PageManager.didSetActivePage")) {
        updateStatus(message.get<WebPropertyPtr>(QStringLiteral("property")).get());
    } else if (const auto* notice = message.body<LoadProgressNotice>()) {
        const float progress = notice->progress;
        if (progress == 1.0f && m_textField) {
            // From the page's full address: the shown text may be short
            // already, and shortening it again cuts off its host.
            const QString text = finishedText(editing() ? m_originalURL : m_textField->text());
            if (editing())
                setOriginalURL(text);
            else
                m_textField->setText(text);
        }
        setProgress(progress, notice->animation == ui::Animated::Yes);
    } else if (command == QLatin1String("Global.NoFootmark")) {
        onSetNoFootmark(message.get<bool>(QStringLiteral("enable")));
    }
}

// Prefers the current page's address to the text passed in, which is shortened only when there is
// no page. An internal page gives an empty string.
QString AddressbarController::finishedText(const QString& shown) const
{
    PageManager* pages = PageManager::current();
    IWebViewAgent* page = pages ? pages->currentPage() : nullptr;
    if (!page)
        return shortDisplayURL(shown);
    const QString url = page->webProperty()->url();
    return url.startsWith(QLatin1String("ext:")) ? QString() : shortDisplayURL(url);
}

// Shared by the Go button and the Return key. The flag must be set before focus is given up,
// because textFieldDidEndEditing reads it: typed text stays in the field, while an empty field
// gets its former text back.
void AddressbarController::submit()
{
    const QString text = m_textField->text();
    if (!text.isEmpty()) {
        if (bus()) {
            auto message = CommandMessage::make(QStringLiteral("PageManager.openUrl"));
            message->set(QStringLiteral("url"), text);
            bus()->postMessage(message, QStringLiteral("PageManager"));
        }
        m_shouldRecoverURL = false;
    } else {
        m_shouldRecoverURL = true;
    }
    m_textField->resignFirstResponder();
}

// Handles all the bar's buttons by tag. The tag of the right button changes with the load, so the
// same tap sends a refresh or a stop depending on its state at that moment.
void AddressbarController::buttonCallback(ui::Control& sender)
{
    switch (sender.tag()) {
    case AddTo:
        showAddTo();
        break;
    case Go:
        submit();
        break;
    case Refresh:
    case Stop:
        if (bus())
            bus()->postMessage(CommandMessage::make(sender.tag() == Refresh ? QStringLiteral("PageManager.refresh") : QStringLiteral("PageManager.stopLoad")),
                QStringLiteral("PageManager"));
        break;
    default:
        break;
    }
}

// The table exists only once presentSuggestions has run, and the Go button only around an editing
// session, hence the checks.
void AddressbarController::textEditingChanged()
{
    if (m_addressTable)
        m_addressTable->inputURL(m_textField->text());
    if (m_gotoButton)
        m_gotoButton->setEnabled(!m_textField->text().isEmpty());
}

// Swaps the shortened text for the page's full address so that the user edits the real one.
bool AddressbarController::textFieldShouldBeginEditing(ui::TextField& field)
{
    // Restoring is the default for every session; only submit with some text turns it off. The
    // shown text has to be saved before setText replaces it below.
    m_shouldRecoverURL = true;
    setOriginalURL(field.text());
    m_innerProgressView->setHidden(true);
    PageManager* pages = PageManager::current();
    IWebViewAgent* page = pages ? pages->currentPage() : nullptr;
    const QString url = page ? page->webProperty()->url() : QString();
    if (!url.startsWith(QLatin1String("ext:")))
        field.setText(url);
    else
        field.setText(QString());
    return true;
}

// Switches to the editing layout: the other toolbar items and the add-to button go, Go slides in,
// and the suggestions open after the animation.
void AddressbarController::textFieldDidBeginEditing(ui::TextField& field)
{
    ui::View* toolbar = m_bgImageView->superview();
    if (toolbar)
        toolbar->bringSubviewToFront(m_bgImageView.get());
    showHideOthers("hide");
    m_addtoButton->removeFromSuperview();
    // Go starts at the toolbar's right edge, out of sight, and slides left by 83, which leaves 10
    // free beside its width of 73.
    const double s = toolbar ? toolbar->bounds().width() : m_bgImageView->frame().right();
    m_gotoButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(s, 4, 73, 32));
    m_gotoButton->setBackgroundImage(themed("toolbar/top_toolbar_input_btn_go_nor.png"), ui::ControlStateNormal);
    m_gotoButton->setBackgroundImage(themed("toolbar/top_toolbar_input_btn_go_press.png"), ui::ControlStateHighlighted);
    m_gotoButton->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    m_gotoButton->setTag(Go);
    m_gotoButton->setTitle(LanguageImpl::localizedString(QStringLiteral("Goto")), ui::ControlStateNormal);
    m_gotoButton->setTitleColor(ui::rgba(87, 60, 57), ui::ControlStateNormal);
    m_gotoButton->setTitleColor(ui::rgba(255, 255, 255), ui::ControlStateHighlighted);
    m_gotoButton->setTitleColor(ui::rgba(171, 153, 150), ui::ControlStateDisabled);
    m_gotoButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& c, ui::Event*) { buttonCallback(c); });
    m_gotoButton->setEnabled(!field.text().isEmpty());
    if (toolbar)
        toolbar->addSubview(m_gotoButton);
    // Takes refresh/stop out of the field; m_rightButton keeps the button alive until
    // textFieldDidEndEditing puts it back.
    field.setRightView(nullptr);
    platform::RefPtr<ui::Button> go = m_gotoButton;
    const ui::Rect rootFrame = getViewFrame(0);
    // The locals are captured by reference, so this block has to run before animate returns.
    // Inside it the background is resized first, because getViewFrame(1) reads its width: 471
    // gives a field of 461.
    ui::View::animate(0.3, [&] {
        go->setFrame(ui::Rect(s - 83, 4, 73, 32));
        m_bgImageView->setFrame(rootFrame);
        m_textField->setFrame(getViewFrame(1));
        m_textField->setTextColor(ui::rgba(0, 0, 0));
    }, m_lifetime.guard([this](bool) {
        if (editing())
            presentSuggestions();
    }));
}

// Editing may end within the 0.3 seconds of the animation, so the caller checks editing() again
// before coming here. Table and popover are made anew for each session.
void AddressbarController::presentSuggestions()
{
    m_addressTable = platform::makeRef<AddressTableViewController>();
    m_addressTable->setContentSizeForViewInPopover(ui::Size(500, 300));
    // didSelectRowAtIndexPath serves two tables and tells them apart by this tag.
    m_addressTable->tableView()->setTag(SuggestTable);
    m_addressTable->tableView()->setDelegate(this);
    m_predictPopover = platform::makeRef<ui::PopoverController>(m_addressTable);
    m_predictPopover->setDelegate(this);
    // The field and Go stay usable while the popover is open, so the user can keep typing or
    // submit.
    std::vector<platform::RefPtr<ui::View>> pass { m_textField };
    if (m_gotoButton)
        pass.insert(pass.begin(), m_gotoButton);
    m_predictPopover->setPassthroughViews(pass);
    m_predictPopover->presentPopoverFromRect(m_textField->bounds(), m_textField.get(), ui::PopoverArrowDirectionUp, true);
    if (bus())
        AppChrome::bringBrightnessViewToFront();
}

bool AddressbarController::textFieldShouldReturn(ui::TextField&)
{
    submit();
    return true;
}

// Undoes the editing layout however the session ended: by submit, by Return or by closing the
// suggestions.
void AddressbarController::textFieldDidEndEditing(ui::TextField& field)
{
    showHideOthers("show");
    m_addressTable = nullptr;
    field.setRightView(m_rightButton);
    field.setTextColor(kRestColor);
    // m_originalURL may have been renewed by updateStatus during the edit, so this restores the
    // page's latest text and not necessarily the one from the start.
    if (m_shouldRecoverURL)
        field.setText(m_originalURL);
    m_innerProgressView->setHidden(false);
    if (m_predictPopover) {
        // The delegate is cleared before the dismissal so that closing the popover here is not
        // taken for the user closing it.
        m_predictPopover->setDelegate(nullptr);
        if (m_predictPopover->isPopoverVisible())
            m_predictPopover->dismissPopoverAnimated(true);
        m_predictPopover = nullptr;
    }
    platform::RefPtr<ui::Button> go = m_gotoButton;
    ui::View* toolbar = m_bgImageView->superview();
    const double s = toolbar ? toolbar->bounds().width() : 0;
    // Both frames are worked out before the animation, unlike at the start of editing.
    const ui::Rect rootFrame = getViewFrame(0);
    const ui::Rect fieldFrame = getViewFrame(1);
    ui::View::animate(0.3, [&] {
        if (go)
            go->setFrame(ui::Rect(s, 4, 73, 32));
        m_bgImageView->setFrame(rootFrame);
        m_textField->setFrame(fieldFrame);
        m_bgImageView->addSubview(m_addtoButton);
    }, [lifetime = m_lifetime.guard([this, go] {
        // A new session can begin during the slide and store another Go button; the comparison
        // keeps this completion from clearing that one.
        if (m_gotoButton == go)
            m_gotoButton = nullptr;
    }), go](bool) mutable {
        // The Go button leaves the toolbar even when the bar has gone meanwhile.
        if (go)
            go->removeFromSuperview();
        lifetime();
    });
}

// A suggestion only fills the field and still has to be submitted. A row of the add-to chooser
// closes its popover and then sends the matching command.
void AddressbarController::didSelectRowAtIndexPath(ui::TableView& table, ui::IndexPath path)
{
    if (table.tag() == SuggestTable) {
        if (IAddressCompletion* agent = IAddressCompletion::standard())
            m_textField->setText(agent->urlAtIndex(path.row));
        return;
    }
    if (table.tag() == AddToTable) {
        if (m_addtoPopover) {
            m_addtoPopover->dismissPopoverAnimated(false);
            m_addtoPopover->setDelegate(nullptr);
            m_addtoPopover = nullptr;
        }
        if (!bus())
            return;
        auto message = CommandMessage::make(path.row == 0 ? QStringLiteral("Bookmark.add") : QStringLiteral("MyNavi.add"));
        // The cast fixes the stored type as ui::View*, so the receiver must ask for that type and
        // not for a button. The button is passed along as the view the command came from.
        if (m_addtoButton)
            message->set(QStringLiteral("view"), static_cast<ui::View*>(m_addtoButton.get()));
        bus()->sendMessage(message, path.row == 0 ? QStringLiteral("BookmarkHistory") : QStringLiteral("MyNavi"));
    }
}

// Makes a new chooser for each tap, anchored to the add-to button; m_addtoPopover keeps the
// popover until a row is chosen or it is dismissed.
void AddressbarController::showAddTo()
{
    auto chooser = platform::makeRef<AddWebsiteController>();
    chooser->tableView()->setTag(AddToTable);
    chooser->tableView()->setDelegate(this);
    m_addtoPopover = platform::makeRef<ui::PopoverController>(chooser);
    m_addtoPopover->setDelegate(this);
    m_addtoPopover->presentPopoverFromRect(m_addtoButton->bounds(), m_addtoButton.get(), ui::PopoverArrowDirectionUp, true);
    if (bus())
        AppChrome::bringBrightnessViewToFront();
}

// Closing the suggestions counts as giving up the edit: the old text is to be restored, and losing
// focus leads to the cleanup in textFieldDidEndEditing. Closing the chooser merely releases its
// popover.
void AddressbarController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    if (&popover == m_predictPopover.get()) {
        if (editing()) {
            m_shouldRecoverURL = true;
            m_textField->resignFirstResponder();
        }
    } else if (&popover == m_addtoPopover.get()) {
        m_addtoPopover->setDelegate(nullptr);
        m_addtoPopover = nullptr;
    }
}

// Lays the bar out again for a new size or orientation, at rest or while editing.
void AddressbarController::sizeChanged()
{
    if (!m_bgImageView)
        return;
    m_bgImageView->setFrame(getViewFrame(0));
    const ui::Rect field = getViewFrame(1);
    // The old width must be read before the field is resized, as it is the scale for the strip.
    // From portrait to landscape a strip of 162 becomes 162 * 466 / 324 = 233, still half; a zero
    // width skips the division.
    const double current = m_textField->frame().width();
    ui::Rect strip = m_innerProgressView->frame();
    if (current > 0)
        strip.setWidth(strip.width() * field.width() / current);
    m_innerProgressView->setFrame(strip);
    m_textField->setFrame(field);
    // The popover is anchored to the field's old place, so it is closed and opened again without
    // animation.
    if (m_predictPopover) {
        m_predictPopover->dismissPopoverAnimated(false);
        m_predictPopover->presentPopoverFromRect(m_textField->bounds(), m_textField.get(), ui::PopoverArrowDirectionUp, false);
        if (bus())
            AppChrome::bringBrightnessViewToFront();
    }
}

// Does nothing if the bar already exists. It starts hidden, and setProgress shows it at the first
// value other than 1.
void AddressbarController::enterFullScreen()
{
    if (m_bottomProgressView)
        return;
    m_bottomProgressView = platform::makeRef<FullScreenProgressBar>();
    m_bottomProgressView->setHidden(true);
    if (bus() && bus()->theView())
        bus()->theView()->addSubview(m_bottomProgressView);
}

// The bar is taken out of the root view before the reference is dropped, and setProgress skips it
// from then on.
void AddressbarController::exitFullScreen()
{
    if (!m_bottomProgressView)
        return;
    m_bottomProgressView->removeFromSuperview();
    m_bottomProgressView = nullptr;
}
