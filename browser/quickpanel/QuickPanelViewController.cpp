/*
 * Creates the panel on the launch message and then translates bus messages into calls on it. Until
 * the panel exists, other messages are dropped. Page messages refresh the back and close buttons,
 * and the side messages move the panel only when its recorded side differs.
 */
#include "browser/quickpanel/QuickPanelViewController.h"

#include "browser/pages/PageManager.h"
#include "browser/pages/PageNotices.h"
#include "browser/pages/WebProperty.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"

QuickPanelViewController::QuickPanelViewController() = default;

// The page area may still hold the panel as a subview, so dropping the reference alone would leave
// it on screen.
QuickPanelViewController::~QuickPanelViewController()
{
    if (m_quickPanelView)
        m_quickPanelView->removeFromSuperview();
}

void QuickPanelViewController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("QuickPanel"),
        [] { return platform::RefPtr<IVqController>(new QuickPanelViewController()); });
}

// Takes the page either from a status notice or from a "property" entry. A message with neither
// leaves the button as it was, while a null page disables it.
void QuickPanelViewController::updateBackButton(const CommandMessage& message)
{
    if (const auto* status = message.body<PageStatusNotice>()) {
        updateBackButton(status->property.get());
        return;
    }
    if (!message.has(QStringLiteral("property")))
        return;
    updateBackButton(message.get<WebPropertyPtr>(QStringLiteral("property")).get());
}

void QuickPanelViewController::updateBackButton(const WebProperty* property)
{
    m_quickPanelView->SetBtnEnable(QuickPanelView::Back, property && property->canGoBack());
}

// With no page manager the button stays enabled.
void QuickPanelViewController::updateCloseButton()
{
    PageManager* pages = PageManager::current();
    m_quickPanelView->SetBtnEnable(QuickPanelView::ClosePage, !pages || pages->canClosePage());
}

void QuickPanelViewController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        GlobalController* bus = GlobalController::instance();
        ui::View* area = bus ? AppChrome::getPageBackgroundView() : nullptr;
        // A repeated launch keeps the first panel, and without a page area there is nowhere to put
        // one.
        if (m_quickPanelView || !area)
            return;
        // The origin does not matter, since the view places itself from the page area and the
        // saved location.
        m_quickPanelView = platform::makeRef<QuickPanelView>(ui::Rect(0, 0, QuickPanelView::kWidth, QuickPanelView::kHeight));
        area->addSubview(m_quickPanelView);
        return;
    }
    if (!m_quickPanelView)
        return;
    if (command == QLatin1String("Rezud.fullScreen")) {
        m_quickPanelView->ShowFullScreenBtn();
    } else if (command == QLatin1String("Toolbar.updateStatus")) {
        updateBackButton(message);
        updateCloseButton();
    } else if (command == QLatin1String("PageManager.didNewPage") || command == QLatin1String("PageManager.didClosePage")) {
        updateCloseButton();
    } else if (command == QLatin1String("PageManager.didSetActivePage")) {
        updateBackButton(message);
    } else if (command == QLatin1String("QuickPanel.Right")) {
        // The check matters because mirroring is its own inverse: a second layout for the same
        // side would put the buttons back on the wrong half. The type is set along with the layout
        // to keep both in step.
        if (m_quickPanelView->nType() == 1) {
            m_quickPanelView->setNType(0);
            m_quickPanelView->LayoutRight();
        }
    } else if (command == QLatin1String("QuickPanel.Left")) {
        if (m_quickPanelView->nType() == 0) {
            m_quickPanelView->setNType(1);
            m_quickPanelView->LayoutLeft();
        }
    }
}
