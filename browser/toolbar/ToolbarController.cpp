/*
 * Shows the toolbar strip and turns its button taps into bus messages for the page manager and the
 * panels. The strip itself exists from construction, while the buttons are made when the launch
 * message arrives through handleMessage(). Messages then flow the other way: page notices enable
 * or disable back, forward and home, and a show/hide request hides either the address bar or the
 * search bar. The tags in the button table tie each button to its command, so table, tags and
 * callback must agree.
 */
#include "browser/toolbar/ToolbarController.h"

#include "browser/pages/PageNotices.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/Image.h"

using platform::RefPtr;

namespace {

RefPtr<ui::Image> image(const char* name) { return ui::Image::imageNamed(QLatin1String(name)); }

// One row per button; the row's position also decides where the button stands and which member
// receives it in createView().
struct ButtonSpec {
    ToolbarController::Tag tag;
    const char* normal;
    const char* highlighted;
    // The rows without a disabled image are the two buttons that updateStatus() leaves alone.
    const char* disabled; // null: no disabled image
};

constexpr ButtonSpec kButtons[] = {
    { ToolbarController::Backward, "toolbar/top_toolbar_icon_backwards_nor.png", "toolbar/top_toolbar_icon_backwards_press.png",
      "toolbar/top_toolbar_icon_backwards_disable.png" },
    { ToolbarController::Forward, "toolbar/top_toolbar_icon_forward_nor.png", "toolbar/top_toolbar_icon_forward_press.png",
      "toolbar/top_toolbar_icon_forward_disable.png" },
    { ToolbarController::Home, "toolbar/top_toolbar_icon_home_nor.png", "toolbar/top_toolbar_icon_home_press.png",
      "toolbar/top_toolbar_icon_home_disable.png" },
    { ToolbarController::Bookmark, "toolbar/top_toolbar_icon_history_nor.png", "toolbar/top_toolbar_icon_history_press.png", nullptr },
    { ToolbarController::Setting, "toolbar/top_toolbar_icon_menu_nor.png", "toolbar/top_toolbar_icon_menu_select.png", nullptr },
};

} // namespace

ToolbarController::ToolbarController()
{
    // At once, so the address and search bars can add themselves whatever
    // order the launch broadcast takes.
    GlobalController* bus = GlobalController::instance();
    // Without a bus there is no app frame to ask, so a fixed width is used and the strip is not
    // attached to any parent.
    const double width = bus ? AppChrome::appFrame().width() : 768;
    m_bgImageView = platform::makeRef<ui::ImageView>(image("toolbar/top_toolbar_bg.png") ? image("toolbar/top_toolbar_bg.png")->stretchableImage(5, 5) : nullptr);
    // The buttons are children of this image view, so it has to let touches through to them.
    m_bgImageView->setUserInteractionEnabled(true);
    m_bgImageView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    // Spans y 38 to 79, directly under the tab bar area.
    m_bgImageView->setFrame(ui::Rect(0, kTop, width, kHeight));
    if (bus && bus->theView())
        bus->theView()->addSubview(m_bgImageView);
}

ToolbarController::~ToolbarController()
{
    // The parent view may hold its own reference. Left there, the strip would outlast this
    // controller while its button actions still point to it.
    if (m_bgImageView)
        m_bgImageView->removeFromSuperview();
}

void ToolbarController::registerControllerClass()
{
    // Only a factory is registered here; the strip appears when the bus calls it and the
    // constructor runs.
    GlobalController::registerControllerClass(QStringLiteral("Toolbar"),
        [] { return RefPtr<IVqController>(new ToolbarController()); });
}

// Returns null for each tag until createView() has run, and for a value outside the enum.
ui::Button* ToolbarController::button(Tag tag) const
{
    switch (tag) {
    case Backward: return m_backwardButton.get();
    case Forward: return m_forwardButton.get();
    case Home: return m_homePageButton.get();
    case Bookmark: return m_bookmarkButton.get();
    case Setting: return m_settingButton.get();
    }
    return nullptr;
}

void ToolbarController::createView()
{
    // The back button stands for the whole set, so a repeated launch message does not add a second
    // row of buttons.
    if (m_backwardButton)
        return;
    const double width = m_bgImageView->bounds().width();
    // Must list the members in the same order as kButtons, and be at least as long, because both
    // are indexed by i.
    RefPtr<ui::Button>* made[] = { &m_backwardButton, &m_forwardButton, &m_homePageButton, &m_bookmarkButton, &m_settingButton };
    for (size_t i = 0; i < std::size(kButtons); ++i) {
        const ButtonSpec& spec = kButtons[i];
        auto button = platform::makeRef<ui::Button>(ui::ButtonType::Custom);
        // The menu is placed from the right edge: at width 768 it starts at 726 and ends at 758.
        // The others start at 10, 62, 114 and 166, so the menu row comes last to leave no gap
        // among them.
        const bool menu = spec.tag == Setting;
        // The first four stand 52 points apart; the menu keeps 10 from the right edge.
        button->setFrame(ui::Rect(menu ? width - 42 : 10 + 52 * double(i), 4, 32, 32));
        // The flexible left margin keeps the menu's distance from the right edge when the strip
        // changes width.
        if (menu)
            button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
        // buttonCallback() tells the buttons apart by this tag alone.
        button->setTag(spec.tag);
        button->setExclusiveTouch(true);
        button->setImage(image(spec.normal), ui::ControlStateNormal);
        button->setImage(image(spec.highlighted), ui::ControlStateHighlighted);
        if (spec.disabled)
            button->setImage(image(spec.disabled), ui::ControlStateDisabled);
        button->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& sender, ui::Event*) { buttonCallback(sender); });
        m_bgImageView->addSubview(button);
        *made[i] = button;
    }
}

void ToolbarController::buttonCallback(ui::Control& sender)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    // Both panels get the same message and differ only in the target controller. The tapped button
    // travels along as "para", so the receiver knows which view the request came from.
    auto panel = [&](const QString& target) {
        auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
        message->set(QStringLiteral("showOrHide"), true);
        message->set(QStringLiteral("para"), static_cast<ui::View*>(&sender));
        bus->handleMessage(message, target);
    };
    switch (sender.tag()) {
    case Backward:
        bus->sendMessage(CommandMessage::make(QStringLiteral("PageManager.backward")), QStringLiteral("PageManager"));
        break;
    case Forward:
        bus->sendMessage(CommandMessage::make(QStringLiteral("PageManager.forward")), QStringLiteral("PageManager"));
        break;
    case Home:
        // The command carries the "Global" prefix but is addressed to the page manager, like back
        // and forward.
        bus->sendMessage(CommandMessage::make(QStringLiteral("Global.openHomePage")), QStringLiteral("PageManager"));
        break;
    case Bookmark:
        panel(QStringLiteral("BookmarkHistory"));
        break;
    case Setting:
        panel(QStringLiteral("Setting"));
        break;
    default:
        break;
    }
}

void ToolbarController::updateStatus(const WebProperty* property)
{
    // Only the active page's state shows; buttons exist from the launch on.
    if (!property || !property->isActive() || !m_backwardButton)
        return;
    // The property must belong to the active page, or a page loading in the background would
    // overwrite these states. Home is off while the home page itself is showing.
    m_forwardButton->setEnabled(property->canGoForward());
    m_backwardButton->setEnabled(property->canGoBack());
    m_homePageButton->setEnabled(!property->isHomePage());
}

void ToolbarController::showHideOthers(const CommandMessage& message)
{
    // Any action other than "hide" shows the bar again.
    const bool hidden = message.get<QString>(QStringLiteral("action")) == QLatin1String("hide");
    // Names the bar that stays. With "Addressbar" the search bar is the one changed; with any
    // other value it is the address bar.
    const QString except = message.get<QString>(QStringLiteral("except"));
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    RefPtr<IVqController> other = bus->acquireController(except == QLatin1String("Addressbar") ? QStringLiteral("Searchbar") : QStringLiteral("Addressbar"));
    if (ui::View* view = other ? other->theView() : nullptr)
        view->setHidden(hidden);
}

void ToolbarController::handleMessage(const CommandMessage& message)
{
    // The command name is tried first. A page status notice is recognised by its body type
    // whatever its command, so a new command carrying that body needs its branch above that test.
    const QString command = message.command();
    if (command == QLatin1String("Global.launch"))
        createView();
    else if (command == QLatin1String("Toolbar.showHideOthers"))
        showHideOthers(message);
    else if (const auto* status = message.body<PageStatusNotice>())
        updateStatus(status->property.get());
    else if (command == QLatin1String("PageManager.didSetActivePage"))
        updateStatus(message.get<WebPropertyPtr>(QStringLiteral("property")).get());
}
