/*
 * Joins two moments of a document load: noteNavigation() files an origin under the frame and
 * address, and classify() finds that record and uses it up when the network request arrives. Own
 * loads and redirect hops have to be marked before the navigation is noted, since noteNavigation()
 * turns those marks into the origin. The tables are keyed by raw frame pointers, so each noted or
 * marked frame is watched and its entries are dropped when it is destroyed.
 */
#include "engine/network/RequestRoles.h"

#include <QNetworkRequest>
#include <QWebFrame>
#include <QWebPage>

RequestRoles& RequestRoles::instance()
{
    static RequestRoles* roles = new RequestRoles;
    return *roles;
}

RequestRoles::Key RequestRoles::keyOf(const QWebFrame* frame, const QUrl& url)
{
    // Without the fragment, a navigation to "page#a" and a request for "page" meet under one key.
    return { frame, QString::fromLatin1(url.adjusted(QUrl::RemoveFragment).toEncoded()) };
}

void RequestRoles::watch(QWebFrame* frame)
{
    if (!frame || m_watched.contains(frame))
        return;
    m_watched.insert(frame, true);
    const QWebFrame* key = frame;
    // The pointer serves only as a key to compare; the frame is already being destroyed and must
    // not be used through it.
    QObject::connect(frame, &QObject::destroyed, [key] { RequestRoles::instance().forgetFrame(key); });
}

NavigationOrigin RequestRoles::noteNavigation(QWebFrame* frame, const QUrl& url, int navigationType)
{
    const Key key = keyOf(frame, url);
    NavigationOrigin origin = NavigationOrigin::Script;
    switch (navigationType) {
    case QWebPage::NavigationTypeLinkClicked: origin = NavigationOrigin::Link; break;
    case QWebPage::NavigationTypeFormSubmitted:
    case QWebPage::NavigationTypeFormResubmitted: origin = NavigationOrigin::Form; break;
    case QWebPage::NavigationTypeBackOrForward: origin = NavigationOrigin::History; break;
    case QWebPage::NavigationTypeReload: origin = NavigationOrigin::Reload; break;
    default:
        // remove() both tests and consumes the mark, so one mark explains one navigation.
        if (m_ownLoads.remove(key))
            origin = NavigationOrigin::OwnLoad;
        else if (m_redirectHops.remove(key))
            origin = NavigationOrigin::RedirectHop;
        else if (frame && frame->parentFrame() && frame->url().isEmpty())
            origin = NavigationOrigin::SubframeFirst;
        break;
    }
    if (!frame)
        return origin;
    watch(frame);
    // A second navigation of the frame to the same address overwrites the first, so the latest
    // origin counts.
    m_documents.insert(key, origin);
    return origin;
}

void RequestRoles::markOwnLoad(QWebFrame* frame, const QUrl& url)
{
    watch(frame);
    m_ownLoads.insert(keyOf(frame, url), true);
}

void RequestRoles::markRedirectHop(QWebFrame* frame, const QUrl& target)
{
    watch(frame);
    m_redirectHops.insert(keyOf(frame, target), true);
}

bool RequestRoles::takesLinkSteps(NavigationOrigin origin)
{
    return origin == NavigationOrigin::Link || origin == NavigationOrigin::Script;
}

RequestRoleInfo RequestRoles::classify(const QNetworkRequest& request)
{
    RequestRoleInfo info;
    info.frame = qobject_cast<QWebFrame*>(request.originatingObject());
    info.mainFrame = info.frame && !info.frame->parentFrame();
    const QByteArray accept = request.rawHeader("Accept");
    // Tested before the document records, so a script's request for an address just navigated to
    // cannot take that navigation's record.
    if (request.hasRawHeader(kXhrMark) || request.attribute(QNetworkRequest::SynchronousRequestAttribute).toBool()) {
        info.role = RequestRole::Xhr;
        return info;
    }
    // The engine sends its document Accept over http only ("*/*" else): an
    // "ext:" document is known by its noted navigation alone.
    const bool extDocument = request.url().scheme() == QLatin1String("ext");
    if (info.frame && (accept == kDocumentAccept || extDocument)) {
        auto it = m_documents.find(keyOf(info.frame, request.url()));
        // With no record the request falls through and stays Other, even with the document Accept.
        if (it != m_documents.end()) {
            info.role = RequestRole::Document;
            info.origin = it.value();
            // Kept apart because the record itself is erased next, while lastOrigin() is still
            // asked later.
            m_lastOrigin.insert(info.frame, it.value());
            m_documents.erase(it);
            return info;
        }
    }
    if (accept == kStyleSheetAccept)
        info.role = RequestRole::StyleSheet;
    return info;
}

void RequestRoles::forgetFrame(const QWebFrame* frame)
{
    // The frame is only half of the key, so the whole table has to be walked.
    auto dropFrom = [frame](auto& table) {
        for (auto it = table.begin(); it != table.end();) {
            if (it.key().first == frame)
                it = table.erase(it);
            else
                ++it;
        }
    };
    dropFrom(m_documents);
    dropFrom(m_ownLoads);
    dropFrom(m_redirectHops);
    m_lastOrigin.remove(frame);
    m_watched.remove(frame);
}
