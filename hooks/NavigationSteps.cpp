/*
 * Small decisions taken around a navigation, each reading the main frame's or given frame's
 * current address to learn which page is being left. They act on the window's loading object and
 * keep no state here. noteInternalPageLink() has to run before the dispatcher, which may refuse
 * the link, and titleNotice() after it has let the link pass.
 */
#include "hooks/NavigationSteps.h"

#include "engine/page/WebPageVq.h"
#include "foundation/settings/CSettingManager.h"
#include "hooks/LinkDispatcher.h"
#include "port/window/CWebView.h"
#include "port/window/WindowLoading.h"

#include <QPointer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

namespace NavigationSteps {

namespace {

constexpr int kNoFootmarkSetting = 85;

bool visitsRecorded(CSettingManager* settings)
{
    QString value;
    // A missing setting counts as not recording. The setting is a negative one, so "0" or "false"
    // means that visits are recorded.
    if (!settings || !settings->value(kNoFootmarkSetting, value))
        return false;
    return value == QLatin1String("0") || value.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0;
}

QString addressOf(const QWebFrame& frame)
{
    return QString::fromLatin1(frame.url().toEncoded());
}

} // namespace

bool isNavigationPage(const QString& address)
{
    return address.compare(QLatin1String("ext:lp:lp_navi"), Qt::CaseInsensitive) == 0
        || address.compare(QLatin1String("ext:lp:sl_sidebar_android"), Qt::CaseInsensitive) == 0;
}

void noteInternalPageLink(CWebView& window, const QString& address)
{
    QWebPage* page = window.page();
    if (!page || !addressOf(*page->mainFrame()).startsWith(QLatin1String("ext:lp:lp_")) || !visitsRecorded(window.settings()))
        return;
    // Stored without its wrappers, so the remembered address is the one that is really loaded.
    window.loading().setLastInternalPageLink(LinkDispatcher::unwrap(address, window.settings()).address);
}

void titleNotice(CWebView& window, QWebFrame& frame, const QString& address, bool sameDocument)
{
    // A move inside the document keeps its title, and an address already being preread is left
    // alone.
    if (sameDocument || (!window.loading().prereadAddress().isEmpty() && window.loading().prereadAddress() == address))
        return;
    if (!address.startsWith(QLatin1String("http"), Qt::CaseInsensitive) || isNavigationPage(addressOf(frame)))
        return;
    window.loading().didReceiveTitle(&frame, address);
}

bool reloadThroughWindow(CWebView& window, QWebFrame& frame, const QString& address)
{
    if (frame.parentFrame() || !addressOf(frame).startsWith(QLatin1String("wnd:"), Qt::CaseInsensitive) || address.size() < 2
        || !address.startsWith(QLatin1String("wnd:"), Qt::CaseInsensitive))
        return false;
    // The window's own road for its pages; on a later turn, never inside
    // the engine's navigation question.
    QPointer<QWebFrame> guarded(&frame);
    // A plain pointer, so isLive() must be asked before it is used: the window may close before
    // the timer fires.
    CWebView* target = &window;
    const QString name = address.mid(4);
    QTimer::singleShot(0, &frame, [guarded, target, name] {
        if (guarded && CWebView::isLive(target))
            target->loading().loadWndPage(name);
    });
    // Answered before the load has started; the caller must then refuse the engine's own reload.
    return true;
}

} // namespace NavigationSteps
