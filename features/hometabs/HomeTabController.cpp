/*
 * Runs the tabs of the home page: the element's id says which tab it is, and from that follow the
 * work of a click and the badge painted on it. handleEvent() first records the tab for the current
 * browser page and tells the window, then does the tab's own work. The counts live in
 * AppCenterModel and the recorded tabs in HomeTabList, both shared by the controllers, so a
 * controller adds no state of its own.
 */
#include "features/hometabs/HomeTabController.h"
#include "port/window/WindowEventSender.h"

#include "features/ads/AdManager.h"
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/elements/ElementHost.h"
#include "features/hometabs/HomeTabList.h"
#include "features/localpages/LocalPageStore.h"
#include "net/params/VqPageBusinessManager.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommands.h"
#include "services/usdata/UsDataModel.h"
#include <QFile>
#include <QFont>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QWebFrame>

namespace {

// A click as the engine simulates one with mouse events: a press and a
// release, then the click, none of them trusted (a tab reads a real tap
// by that). The pressed look between them (:active) is out of a script's
// reach.
const char kSimulatedClick[] = "(function (e) {"
                               "  ['mousedown', 'mouseup'].forEach(function (type) {"
                               "    e.dispatchEvent(new MouseEvent(type, { bubbles: true, cancelable: true, view: window, detail: 1 }));"
                               "  });"
                               "  e.click();"
                               "})(this)";

} // namespace

int HomeTabController::tabKind() const
{
    const QString id = element().attribute(QStringLiteral("id")).toLower();
    if (id == QLatin1String("mynavi"))
        return Navigation;
    if (id == QLatin1String("appcenter"))
        return AppCenter;
    if (id == QLatin1String("tarnis"))
        return Community;
    return Other;
}

bool HomeTabController::handleEvent(const ElementEvent& event)
{
    if (event.type != QLatin1String("click"))
        return false;
    const int kind = tabKind();
    HomeTabList& tabs = HomeTabList::instance();
    int stored = 0;
    // -1 stands for the current browser page. The value read is not needed: the call only tells
    // whether the page has an entry, and without one nothing is recorded and no window is told.
    if (tabs.homeTabOfPage(stored, -1)) {
        if (kind != Other)
            tabs.setHomeTabOfPage(kind - 1, -1);
        QWebFrame* frame = element().webFrame();
        if (CWebView* window = frame ? CWebView::windowForPage(frame->page()) : nullptr)
            window->events().homeTabChanged();
    }
    switch (kind) {
    case Navigation:
        AdManager::instance().onNaviTabShown();
        return false;
    case AppCenter: {
        AppCenterModel::instance().resumeWaitingOnce();
        // The page's own script shows the pane after this click: its items,
        // laid out while hidden, get their boxes once it has.
        QPointer<QWebFrame> frame(element().webFrame());
        // With the frame as context the call is dropped if the frame goes first; the host is
        // looked up only then because the page may have none.
        QTimer::singleShot(0, frame, [frame] {
            if (ElementHost* host = frame ? ElementHost::of(frame->page()) : nullptr)
                host->relayout(true);
        });
        return false;
    }
    case Community:
        return openCommunityPage(event);
    default:
        return false;
    }
}

bool HomeTabController::openCommunityPage(const ElementEvent& event)
{
    // The user's own tap reads the community's messages; the tab the window
    // selects by itself does not.
    if (event.trusted) {
        AppCenterModel::instance().setTarnisMessageCount(0);
        AppCenterModel::instance().scheduleSave();
        repaint();
    }
    const QString ut = VqPageBusinessManager::exists() ? VqPageBusinessManager::instance().lookupValue(QStringLiteral("ut")) : QString();
    const bool offline = isCommunityOffline(ut);
    const QString name = offline ? QStringLiteral("mirova_offline") : QStringLiteral("mirova_online");
    const QString folder = UsDataModel::usdataDirectory();
    // The file is seeded from its "init_" twin only when it is missing, so a page stored there
    // later is not overwritten.
    if (!QFile::exists(folder + name))
        QFile::copy(folder + QStringLiteral("init_") + name, folder + name);
    LocalPageStore::instance();
    const QString address = QStringLiteral("ext:lp:") + name;
    if (!offline) {
        QWebFrame* frame = element().webFrame();
        if (!frame)
            return true;
        // In place of the home page, without a history entry.
        frame->evaluateJavaScript(QStringLiteral("location.replace('%1')").arg(address));
        QWebElement navigation = element().document().findFirst(QStringLiteral("#mynavi"));
        if (!navigation.isNull())
            navigation.evaluateJavaScript(QLatin1String(kSimulatedClick));
        return true;
    }
    // Offline the home page stays, and only the element "tarnisjumppage" gets the address; if
    // there is none, nothing is shown and the result is still true.
    QWebElement jump = element().document().findFirst(QStringLiteral("#tarnisjumppage"));
    if (!jump.isNull())
        jump.setAttribute(QStringLiteral("src"), address);
    return true;
}

QString HomeTabController::countText() const
{
    const AppCenterModel& model = AppCenterModel::instance();
    switch (tabKind()) {
    case AppCenter:
        return countBadgeText(model.appMessageCount());
    case Community:
        return countBadgeText(model.tarnisMessageCount());
    default:
        return QString();
    }
}

void HomeTabController::paint(QPainter& painter, const QSize& box)
{
    const QString text = countText();
    if (text.isEmpty())
        return;
    QFont font;
    // A third of the box's height, but at least 10 pixels: a 48 pixel box gives 16, a 24 pixel one
    // 10.
    font.setPixelSize(std::max(10, box.height() / 3));
    painter.setFont(font);
    const QFontMetrics metrics(font);
    const int h = metrics.height();
    // The width never falls below the height, so a short text gets a circle: with h 20, a text 8
    // wide gives max(20, 18) = 20, one 28 wide gives 38.
    const int w = std::max(h, metrics.horizontalAdvance(text) + h / 2);
    // Two pixels from the top and right edges: in a box 60 wide a mark of 38 starts at 60 - 38 - 2
    // = 20.
    const QRect mark(box.width() - w - 2, 2, w, h);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(QColor(0xe0, 0x30, 0x30));
    painter.setPen(Qt::NoPen);
    painter.drawRoundedRect(mark, h / 2.0, h / 2.0);
    painter.setPen(Qt::white);
    painter.drawText(mark, Qt::AlignCenter, text);
}
