/*
 * Opens the navigation form in answer to bus commands. Adding takes title and address from the
 * current page and shows the form in a popover; editing takes them from the message and shows it
 * in a modal sheet. The controller keeps a reference to whichever container it opened, and form()
 * looks the form up through it. When the popover reports its dismissal, the reference is dropped
 * and the bus is asked to remove this controller.
 */
#include "browserdata/mynavi/MyNaviController.h"
#include "browserdata/mynavi/EditMyNaviController.h"

#include "browser/pages/IWebViewAgent.h"
#include "browser/pages/PageManager.h"
#include "browser/root/AppChrome.h"
#include "browser/root/VqViewController.h"
#include "browser/startup/RootViewController.h"
#include "browserdata/panels/PanelLook.h"
#include "foundation/bus/GlobalController.h"

namespace {
const QString kName = QStringLiteral("MyNavi");
}

void MyNaviController::registerControllerClass()
{
    // The name used here must match the one passed to delayRemoveController() below, since both
    // refer to the same registration.
    GlobalController::registerControllerClass(kName, [] { return platform::RefPtr<IVqController>(new MyNaviController); });
}

MyNaviController::~MyNaviController()
{
    // The popover is reference counted and may outlive this controller, so it must not keep a
    // pointer to it.
    if (m_popoverController)
        m_popoverController->setDelegate(nullptr);
}

// A popover takes precedence over a sheet. The form is the first controller of the stack, so it is
// found even while the position picker is pushed on top of it.
EditMyNaviController* MyNaviController::form() const
{
    ui::NavigationController* navigation = m_popoverController
        ? dynamic_cast<ui::NavigationController*>(m_popoverController->contentViewController())
        : m_navController.get();
    if (!navigation || navigation->viewControllers().empty())
        return nullptr;
    return dynamic_cast<EditMyNaviController*>(navigation->viewControllers().front().get());
}

void MyNaviController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("MyNavi.add")) {
        PageManager* pages = PageManager::current();
        IWebViewAgent* page = pages ? pages->currentPage() : nullptr;
        WebProperty* property = page ? page->webProperty() : nullptr;
        if (!property)
            return;
        addMyNaviWithPopoverTargetView(message.get<ui::View*>(QStringLiteral("view"), nullptr), property->title(), property->url());
    } else if (command == QLatin1String("MyNavi.edit")) {
        // "add_navi_from_icon" gives type 1, any other value or none gives type 2. The position
        // arrives as text; toInt() turns text that is not a number into slot 0.
        const int type = message.get<QString>(QStringLiteral("editType"), QString()) == QLatin1String("add_navi_from_icon") ? 1 : 2;
        modifyMyNavi(type, message.get<QString>(QStringLiteral("pos"), QString()).toInt(),
            message.get<QString>(QStringLiteral("title"), QString()), message.get<QString>(QStringLiteral("url"), QString()));
    }
}

void MyNaviController::addMyNaviWithPopoverTargetView(ui::View* view, const QString& title, const QString& url)
{
    // The popover needs a view to point at, so without one nothing is opened.
    if (!view)
        return;
    auto form = platform::makeRef<EditMyNaviController>(0);
    form->curTitle = title;
    form->curUrl = url;
    auto navigation = platform::makeRef<ui::NavigationController>(form);
    navigation->setContentSizeForViewInPopover(panels::kPopoverSize);
    if (m_popoverController) {
        // The replaced popover loses its delegate first, so its dismissal is not reported here
        // once the new one has taken its place.
        m_popoverController->setDelegate(nullptr);
        m_popoverController = nullptr;
    }
    m_popoverController = platform::makeRef<ui::PopoverController>(navigation);
    m_popoverController->setPopoverContentSize(panels::kPopoverSize);
    m_popoverController->setDelegate(this);
    // The form gets a plain pointer, while m_popoverController holds the reference. It is set
    // before presenting, because Save and Cancel close the popover through it.
    form->setPopoverController(m_popoverController.get());
    m_popoverController->presentPopoverFromRect(view->bounds(), view, ui::PopoverArrowDirectionAny, true);
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}

void MyNaviController::modifyMyNavi(int editType, int pos, const QString& title, const QString& url)
{
    auto form = platform::makeRef<EditMyNaviController>(editType);
    // For these types the slot is fixed by the caller; saving uses curPos and not the picked
    // position.
    form->curPos = pos;
    form->curTitle = title;
    form->curUrl = url;
    auto navigation = platform::makeRef<VqNavigationController>(form);
    if (m_navController)
        m_navController->setDelegate(nullptr);
    m_navController = navigation;
    navigation->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    if (ui::ViewController* root = rootViewController())
        root->presentModalViewController(navigation, true);
    if (GlobalController::instance())
        AppChrome::bringBrightnessViewToFront();
}

// Reached from a dismissal by the user and, through cancelClick(), from the Cancel button, which
// calls it by hand.
void MyNaviController::popoverControllerDidDismissPopover(ui::PopoverController& popover)
{
    popover.setDelegate(nullptr);
    // A report from an older popover must not drop the current one. After the reset the argument
    // may be destroyed unless the caller holds a reference, so it is not touched again.
    if (&popover == m_popoverController.get())
        m_popoverController = nullptr;
    if (GlobalController* bus = GlobalController::instance())
        bus->delayRemoveController(kName);
}
