/*
 * Keeps a strip of tabs in step with the page manager by way of bus messages. Global.launch builds
 * the view; until then there is no tab view and page notices change nothing. A tap, a close or a
 * choice from the long-press menu goes out as a command, and the tabs change when the manager's
 * notice comes back through handleMessage. Tabs are found by position for opening, closing and
 * selecting, but by tag for title and icon updates. After a tab is added, updated or removed,
 * resetCloseState works out afresh whether the first tab may show its close button.
 */
#include "browser/tabbar/PageTabBarViewController.h"

#include <cmath>

#include "browser/pages/PageManager.h"
#include "browser/pages/PageNotices.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Image.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/controls/LongPressGestureRecognizer.h"

using platform::RefPtr;

namespace {

// Shared by the whole process, so a second controller does not count its first tab as the first
// again unless resetFirstTab is called.
bool s_firstTab = true;

RefPtr<ui::Image> image(const char* name) { return ui::Image::imageNamed(QLatin1String(name)); }

// The left cap is half the picture's width, so the rounded ends keep their shape while the middle
// stretches: a picture 40 wide gets a cap of 20.
RefPtr<ui::Image> halfCapped(const char* name)
{
    RefPtr<ui::Image> plain = image(name);
    return plain ? plain->stretchableImage(int(plain->size().width() / 2), 0) : nullptr;
}

GlobalController* bus() { return GlobalController::instance(); }

bool canClosePage()
{
    PageManager* pages = PageManager::current();
    return !pages || pages->canClosePage();
}

// The number may be stored as int or as long long. INT32_MIN marks "no int here", so an int of
// exactly that value is treated as absent; if neither type is found, the fallback is returned.
int intArg(const CommandMessage& m, const QString& key, int fallback)
{
    if (m.get<int>(key, INT32_MIN) != INT32_MIN)
        return m.get<int>(key);
    return int(m.get<long long>(key, fallback));
}

} // namespace

PageTabBarViewController::PageTabBarViewController() = default;

PageTabBarViewController::~PageTabBarViewController()
{
    // The sheet and the tab view are reference counted and may outlive the controller, so their
    // links back to it are cut first.
    if (m_actionSheet)
        m_actionSheet->setDelegate(nullptr);
    if (m_tabView)
        m_tabView->delegate = nullptr;
    if (m_view)
        m_view->removeFromSuperview();
}

void PageTabBarViewController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("PageTabBar"),
        [] { return RefPtr<IVqController>(new PageTabBarViewController()); });
}

void PageTabBarViewController::resetFirstTab() { s_firstTab = true; }

void PageTabBarViewController::createView()
{
    // A second launch message must not build a second strip, and without a bus there is no view to
    // attach it to.
    if (m_view || !bus())
        return;
    const double width = AppChrome::appFrame().width();
    m_view = platform::makeRef<ui::View>(ui::Rect(0, 0, width, kHeight));
    m_view->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_view->setClipsToBounds(true);

    RefPtr<ui::Image> left = image("tabbar/top_tab_bg_left.png");
    RefPtr<ui::Image> right = image("tabbar/top_tab_bg_right.png");
    RefPtr<ui::Image> mid = image("tabbar/top_tab_bg_mid_256.png");
    const double leftWidth = left ? std::trunc(left->size().width()) : 0;
    const double rightWidth = right ? std::trunc(right->size().width()) : 0;
    auto midView = platform::makeRef<ui::ImageView>(mid);
    midView->setFrame(ui::Rect(leftWidth, 0, mid ? mid->size().width() : 0, kHeight));
    auto leftView = platform::makeRef<ui::ImageView>(left);
    leftView->setFrame(ui::Rect(0, 0, leftWidth, kHeight));
    auto rightView = platform::makeRef<ui::ImageView>(right);
    rightView->setFrame(ui::Rect(width - rightWidth, 0, rightWidth, kHeight));
    rightView->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    // The middle piece goes in first so that the two end pieces cover its edges.
    m_view->addSubview(midView);
    m_view->addSubview(leftView);
    m_view->addSubview(rightView);

    m_tabView = platform::makeRef<TabView>(m_view->bounds());
    m_tabView->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    m_tabView->overlapping = 20.0;
    // The pictures must be set before tabs arrive, because TabView copies them onto a tab when it
    // inserts or redraws it.
    m_tabView->closeImage = image("tabbar/top_tab_close_nor.png");
    m_tabView->closeHighlightImage = image("tabbar/top_tab_close_press.png");
    m_tabView->activeBkImage = halfCapped("tabbar/top_tab_nor.png");
    m_tabView->inactiveBkImage = halfCapped("tabbar/top_tab_no_press.png");
    m_tabView->highlightBkImage = halfCapped("tabbar/top_tab_press.png");
    m_tabView->addButton()->setImage(image("tabbar/top_tab_btn_normal.png"), ui::ControlStateNormal);
    m_tabView->addButton()->setImage(image("tabbar/top_tab_btn_press.png"), ui::ControlStateHighlighted);
    m_tabView->addButtonBackground()->setImage(image("tabbar/top_tab_bg_right_mask.png"));
    m_tabView->delegate = this;
    m_view->addSubview(m_tabView);
    if (bus()->theView())
        bus()->theView()->addSubview(m_view);
}

RefPtr<ui::Image> PageTabBarViewController::iconFor(const WebProperty& property) const
{
    // A start page without icon shows none.
    if (property.icon() || property.isHomePage())
        return property.icon();
    return image("tabbar/top_tab_favicon_home.png");
}

void PageTabBarViewController::didAddNewPage(int index, const WebProperty* property)
{
    if (!m_tabView || !property)
        return;
    auto item = platform::makeRef<TabViewItem>(ui::Rect(0, 0, 244, 38), TabPadding { 24, 12, 20, 9 });
    TabViewItem* raw = item.get();
    // The recognizer belongs to the tab's own button, so it captures a plain pointer; a counted
    // reference would form a cycle and the tab would never be freed.
    auto press = std::make_shared<ui::LongPressGestureRecognizer>([this, raw](ui::GestureRecognizer& r) { longPress(r, raw); });
    item->bkButton->addGestureRecognizer(press);
    item->setImage(iconFor(*property));
    item->label->setText(property->title());
    item->setTag(property->tag());
    // insertItem reads this flag to decide whether the new tab becomes the current one, so it must
    // be set beforehand.
    item->setActive(property->isActive());
    bool animated = false;
    // Outside a restore, the first tab of the run slides in, and so does a tab that joins others.
    // A later tab put into an empty strip appears at once.
    if (!ui::UserDefaults::standard().boolForKey(QStringLiteral("isRestoreLoading")))
        animated = s_firstTab || !m_tabView->tabItems().empty();
    s_firstTab = false;
    m_tabView->insertItem(item, index, animated);
    resetCloseState();
}

void PageTabBarViewController::updateTabInfo(const WebProperty* property)
{
    if (m_tabView && property) {
        for (const auto& item : m_tabView->tabItems()) {
            // Matched by tag because the property gives no position here and tabs shift as others
            // open and close.
            if (item->tag() == property->tag()) {
                item->label->setText(property->title());
                item->setImage(iconFor(*property));
                break;
            }
        }
    }
    resetCloseState();
}

void PageTabBarViewController::didClose(int index, int newActiveIndex)
{
    if (!m_tabView)
        return;
    const int count = int(m_tabView->tabItems().size());
    if (index < 0 || index >= count)
        return;
    // The count was taken before the removal, so the last remaining tab goes without a slide.
    m_tabView->removeItemByIndex(index, newActiveIndex, count > 1);
    resetCloseState();
}

void PageTabBarViewController::resetCloseState()
{
    // The button hidden last time is shown again first, since a different tab may now be in front
    // or closing may be allowed again. The counted reference keeps that tab valid even after it
    // has left the strip.
    if (m_hiddenCloseItem) {
        m_hiddenCloseItem->btnClose->setHidden(false);
        m_hiddenCloseItem = nullptr;
    }
    if (!m_tabView || canClosePage())
        return;
    if (TabViewItem* first = m_tabView->getItem(0)) {
        first->btnClose->setHidden(true);
        m_hiddenCloseItem = first;
    }
}

void PageTabBarViewController::addAction()
{
    bus()->sendMessage(CommandMessage::make(QStringLiteral("Global.addNewPage")), QStringLiteral("PageManager"));
}

void PageTabBarViewController::selectAction(TabViewItem& item)
{
    auto message = CommandMessage::make(QStringLiteral("PageManager.setActivePage"));
    message->set(QStringLiteral("index"), m_tabView->getIndexByItem(&item));
    message->set(QStringLiteral("animation"), false);
    bus()->sendMessage(message);
}

// The tab stays until PageManager.didClosePage arrives, so a close the manager does not carry out
// leaves the strip unchanged.
void PageTabBarViewController::closeAction(TabViewItem& item)
{
    auto message = CommandMessage::make(QStringLiteral("PageManager.closePage"));
    message->set(QStringLiteral("index"), m_tabView->getIndexByItem(&item));
    bus()->sendMessage(message);
}

void PageTabBarViewController::longPress(ui::GestureRecognizer& recognizer, TabViewItem* item)
{
    // A long press reports several states; acting on Began opens one sheet per press.
    if (recognizer.state() != ui::GestureState::Began || !canClosePage() || !m_tabView)
        return;
    const int index = m_tabView->getIndexByItem(item);
    if (index < 0)
        return;
    QStringList others;
    if (m_tabView->tabItems().size() > 1)
        others << LanguageImpl::localizedString(QStringLiteral("CloseAllButThis"));
    // An earlier sheet may still be showing. Cutting its delegate stops a late answer from being
    // applied to the newly pressed tab.
    if (m_actionSheet)
        m_actionSheet->setDelegate(nullptr);
    m_actionSheet = platform::makeRef<ui::ActionSheet>(QString(), this, QString(),
        LanguageImpl::localizedString(QStringLiteral("CloseAllTabs")), others);
    m_actionSheet->showFromRect(item->bkButton->bounds(), item->bkButton.get(), true);
    m_longPressItemIndex = index;
}

void PageTabBarViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // By the entry's place, not its title: with a missing language key both
    // titles are "" and a title match would close every page.
    const int pressed = m_longPressItemIndex;
    m_longPressItemIndex = -1;
    if (index < 0 || index == sheet.cancelButtonIndex())
        return;
    if (index == sheet.destructiveButtonIndex()) {
        bus()->handleMessage(CommandMessage::make(QStringLiteral("PageManager.closeAllPages")), QStringLiteral("PageManager"));
    } else if (index == 1) {
        // The command that follows carries no index and spares the current page, so the pressed
        // tab's page has to be made active first.
        if (TabViewItem* item = m_tabView ? m_tabView->getItem(pressed) : nullptr)
            selectAction(*item);
        bus()->handleMessage(CommandMessage::make(QStringLiteral("PageManager.closeAllButCurpage")), QStringLiteral("PageManager"));
    }
}

// A missing index becomes -1, which has a different effect by command: a new tab is appended at
// the end, while a selection or a close is ignored. Status notices are recognised by the type of
// their body, not by their command.
void PageTabBarViewController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        createView();
    } else if (command == QLatin1String("PageManager.didNewPage")) {
        didAddNewPage(intArg(message, QStringLiteral("index"), -1), message.get<WebPropertyPtr>(QStringLiteral("property")).get());
    } else if (const auto* status = message.body<PageStatusNotice>()) {
        updateTabInfo(status->property.get());
    } else if (command == QLatin1String("PageManager.didSetActivePage")) {
        if (m_tabView)
            m_tabView->setCurrentItem(intArg(message, QStringLiteral("index"), -1), true);
    } else if (command == QLatin1String("PageManager.didClosePage")) {
        didClose(intArg(message, QStringLiteral("index"), -1), intArg(message, QStringLiteral("newActiveIndex"), -1));
    } else if (command == QLatin1String("Any.GetPara")) {
        if (message.get<QString>(QStringLiteral("para")) == QLatin1String("tabArray") && m_tabView)
            message.setReturn(m_tabView->tabItems());
    }
}
