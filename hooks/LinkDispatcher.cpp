/*
 * Sorts a followed link by its address in a fixed order and answers whether the engine loads it.
 * dispatch() records the visit first, then decodes a jump address, tries the command and scheme
 * prefixes, and last takes off the wrappers with unwrap(). Commands go to the window's shell
 * through handOff(); a decoded or unwrapped address is loaded by the code itself through
 * loadLater(), and the engine's own load is refused. The order matters, because later tests see
 * the address the jump step produced. The registered application center is the one piece of state
 * kept between calls.
 */
#include "port/dialogs/WindowDialogs.h"
#include "port/window/WindowEventSender.h"
#include "hooks/LinkDispatcher.h"

#include "engine/page/VisitedLinks.h"
#include "foundation/settings/CSettingManager.h"
#include "hooks/IAppCenter.h"
#include "net/http/HttpHooks.h"
#include "net/transaction/ExtPrefixTable.h"
#include "net/transaction/RequestingDocuments.h"
#include "port/util/UrlClassification.h"
#include "port/window/CWebView.h"
#include "port/window/WindowCommands.h"

#include <QNetworkRequest>
#include <QPointer>
#include <QTimer>
#include <QWebFrame>
#include <QWebPage>

namespace {

IAppCenter*& registeredCenter()
{
    // Handed out by reference so that the setter can assign it; it stays null until a center is
    // registered, and readers must test for that.
    static IAppCenter* center = nullptr;
    return center;
}

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

QString addressOf(const QWebFrame* frame)
{
    return frame ? QString::fromLatin1(frame->url().toEncoded()) : QString();
}

// The cookie of a download command names an address; a web page may only
// set it for its own host or one below it.
bool mayStoreCookie(const QString& referrer, const QString& field1, const QString& cookie)
{
    // A line break would let one cookie field carry more than one header line, so such a cookie is
    // refused for every referrer, "ext:" pages included.
    if (cookie.contains(QLatin1Char('\r')) || cookie.contains(QLatin1Char('\n')))
        return false;
    if (startsWithNoCase(referrer, "ext:"))
        return true;
    const QString pageHost = QUrl(referrer).host().toLower();
    const QString host = QUrl(field1).host().toLower();
    // The dot in front keeps look-alike hosts out: a page on a.com may set cookies for a.com and
    // m.a.com, but not for ba.com. A page on m.a.com may not set them for a.com. An address
    // without a host matches nothing.
    return !pageHost.isEmpty() && !host.isEmpty() && (host == pageHost || host.endsWith(QLatin1Char('.') + pageHost));
}

void handOff(CWebView* window, QWebFrame* frame, int kind, const QString& referrer, const QString& address)
{
    if (window)
        window->dialogs().requestShell(frame, kind, referrer, address, 0);
}

// The engine loads the address itself on a later turn (never inside its
// own navigation question).
void loadLater(QWebPage* page, QWebFrame* frame, const QString& address)
{
    // A new-window link has no frame and loads in the main frame. The frame may be deleted before
    // the timer fires, hence the guarded pointer.
    QPointer<QWebFrame> target(frame ? frame : page->mainFrame());
    QTimer::singleShot(0, target, [target, address] {
        if (target)
            target->load(QNetworkRequest(QUrl(address)));
    });
}

// A value of the bundle's defaults, from the window's settings or the process's.
QString bundleValue(const CSettingManager* settings, const char* section, const char* key)
{
    // An empty window value counts as missing and falls back to the process's settings; the
    // pointer comparison saves asking the same object twice.
    QString value = settings ? settings->bundleValue(QLatin1String(section), QLatin1String(key)) : QString();
    const CSettingManager* process = CSettingManager::existingInstance();
    if (value.isEmpty() && process && process != settings)
        value = process->bundleValue(QLatin1String(section), QLatin1String(key));
    return value;
}

} // namespace

void IAppCenter::setAppCenter(IAppCenter* center)
{
    registeredCenter() = center;
}

IAppCenter* IAppCenter::appCenter()
{
    return registeredCenter();
}

LinkDispatcher::Unwrapped LinkDispatcher::unwrap(const QString& address, const CSettingManager* settings)
{
    Unwrapped out { QString(), address };
    if (!settings || !(startsWithNoCase(address, "ext:") || startsWithNoCase(address, "http://command/")))
        return out;
    QString rest = address;
    for (int pass = 0; pass < 5 && startsWithNoCase(rest, "ext:"); ++pass) {
        const int colon = rest.indexOf(QLatin1Char(':'), 4);
        if (colon < 0)
            break;
        const QString name = rest.mid(4, colon - 4).trimmed().toLower();
        int end = -1;
        if (name == QLatin1String("a") || name == QLatin1String("e") || name == QLatin1String("wo") || name == QLatin1String("app_is_id"))
            end = colon + 1;
        else if (name == QLatin1String("es") || name == QLatin1String("as")) {
            const int second = rest.indexOf(QLatin1Char(':'), colon + 1);
            if (second >= 0)
                end = second + 1;
        }
        // An unknown name, or a missing second colon, ends the loop with the rest untouched, so
        // commands that are not wrappers stay whole.
        if (end < 0)
            break;
        out.prefix += rest.left(end);
        rest = rest.mid(end);
    }
    // Applied even when no wrapper came off, so the address can differ from the input while the
    // prefix is empty.
    out.address = settings->parseCommandUrl(rest);
    return out;
}

bool LinkDispatcher::dispatch(const Link& link)
{
    QWebPage* page = link.page;
    QWebFrame* frame = link.frame;
    CWebView* window = CWebView::windowForPage(page);
    const CSettingManager* settings = window && window->settings() ? window->settings() : CSettingManager::existingInstance();
    const QString current = addressOf(frame ? frame : page->mainFrame());
    QString address = link.address;

    // Visited links, under the page that held the link.
    if (!address.isEmpty() && !startsWithNoCase(address, "javascript:")
        && !(address.endsWith(QLatin1Char('#')) && address.startsWith(current))) {
        // A user's click leaves two entries, the plain address and one ending in ".click", so a
        // lookup can tell clicked links from merely followed ones.
        VisitedLinks& links = VisitedLinks::instance();
        if (link.trustedClick)
            links.addLink(current, address + QStringLiteral(".click"));
        links.addLink(current, address);
    }

    bool jump = false;
    const QString jumpPrefix = bundleValue(settings, "Port", "JumpServicePrefix");
    if (!jumpPrefix.isEmpty() && address.startsWith(jumpPrefix, Qt::CaseInsensitive)) {
        address = QUrl::fromPercentEncoding(address.mid(jumpPrefix.size()).toUtf8());
        jump = true;
    }

    if (startsWithNoCase(address, "ext:") || startsWithNoCase(address, "wtai://")) {
        const QString referrer = current;
        if (!isInternalCommandUrl(address, referrer.isEmpty() ? QStringLiteral("about:blank") : referrer))
            return false;
        for (const char* prefix : { "ext:vq_dw:", "ext:dl_by_netdisk:" }) {
            if (!startsWithNoCase(address, prefix))
                continue;
            const QStringList fields = address.mid(int(qstrlen(prefix))).split(QLatin1Char('|'));
            if (fields.size() >= 3 && VqNet::cookieStoreExists() && !fields.at(2).isEmpty()
                && mayStoreCookie(referrer, fields.at(0), fields.at(2)))
                VqNet::setCookieFromHeader(fields.at(2).toUtf8(), QUrl(fields.at(0)));
            handOff(window, frame, 2, referrer, address);
            return false;
        }
        for (const char* prefix : { "wtai://", "ext:sms/", "ext:tel/", "ext:history", "ext:lp:lp_favor", "ext:scan_addr_book",
                 "ext:wo:", "ext:settings/", "ext:call_camera_plugin" }) {
            if (startsWithNoCase(address, prefix)) {
                handOff(window, frame, 3, referrer, address);
                return false;
            }
        }
        if (address.startsWith(QLatin1String("ext:app_dl_id:"))) {
            // The prefix is 14 characters long, so an address of that size carries no fields.
            if (address.size() <= 14)
                return false;
            // Empty parts are dropped before the count, and exactly three must remain: id, address
            // and percent-encoded name.
            QStringList fields = address.mid(14).split(QLatin1Char('|'), Qt::SkipEmptyParts);
            IAppCenter* center = IAppCenter::appCenter();
            if (fields.size() != 3 || !center)
                return false;
            if (center->applicationCount() >= 100) {
                if (window)
                    window->postTip(5);
                return false;
            }
            // The window hears of a new item only when the center accepted it; a refused one, such
            // as a held id, ends quietly.
            if (center->addApp(fields.at(0), fields.at(1), QUrl::fromPercentEncoding(fields.at(2).toUtf8())) && window)
                window->events().appItemEvent();
            return false;
        }
        // There is no return here: after the shell is told, the address still goes through the
        // command test and the unwrapping below.
        if (address.startsWith(QLatin1String("ext:as:")) || address.startsWith(QLatin1String("ext:es:")))
            handOff(window, frame, 3, referrer, address);
    } else {
        const QString market = bundleValue(settings, "Hooks", "MarketHost");
        QStringList prefixes { "mailto:", "sms:", "smsto:", "tel:", "market://details?id=" };
        // Without a configured host these prefixes would have an empty host part, so they are
        // added only when there is one.
        if (!market.isEmpty())
            prefixes << QStringLiteral("market://") + market + QStringLiteral("/details?id=")
                     << QStringLiteral("https://") + market + QStringLiteral("/details?id=");
        for (const QString& prefix : prefixes) {
            if (address.startsWith(prefix, Qt::CaseInsensitive)) {
                handOff(window, frame, 3, current, address);
                return false;
            }
        }
    }
    if (settings && settings->isExtCommand(address.toLower())) {
        handOff(window, frame, 3, current, address);
        return false;
    }

    // Wrapped addresses load unwrapped; the wrappers travel beside the load.
    const Unwrapped unwrapped = unwrap(address, settings);
    if (unwrapped.address != address || jump) {
        // The engine judged the link, not what the jump or the unwrapping
        // made of it: that is judged as the page's own request.
        if (!mayRequestAddress(frame ? frame : page->mainFrame(), unwrapped.address))
            return false;
        // Must be stored before the load is queued, under the same frame and the encoded form of
        // the address, so that the prefix is in place when the request starts.
        if (!unwrapped.prefix.isEmpty())
            ExtPrefixTable::instance().set(frame ? frame : page->mainFrame(), QString::fromLatin1(QUrl(unwrapped.address).toEncoded()), unwrapped.prefix);
        loadLater(page, frame, unwrapped.address);
        return false;
    }
    return true;
}
