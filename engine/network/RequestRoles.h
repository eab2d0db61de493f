#pragma once
#include <QHash>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>

class QNetworkRequest;
class QWebFrame;

// What an engine request is for. The engine says it only through the
// requesting frame, its Accept field and, for documents, the navigation
// question that comes before every document request (subframes and redirect
// hops too). Engine thread only.
enum class RequestRole {
    Document,   // a frame's document
    Xhr,        // a script's XMLHttpRequest (marked by the page hooks, or synchronous)
    StyleSheet,
    Other,      // scripts, images, fonts, icons
};

// Why a frame loads a document.
enum class NavigationOrigin {
    None,
    Link,
    Form,
    History,
    Reload,
    OwnLoad,       // the engine window's own load (typed address, local page)
    RedirectHop,
    SubframeFirst, // a subframe's first document
    Script,        // location changes and other engine-made loads
};

struct RequestRoleInfo {
    RequestRole role = RequestRole::Other;
    NavigationOrigin origin = NavigationOrigin::None; // documents only
    QWebFrame* frame = nullptr;
    bool mainFrame = false;
};

class RequestRoles {
public:
    static constexpr const char kDocumentAccept[] = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8";
    static constexpr const char kStyleSheetAccept[] = "text/css,*/*;q=0.1";
    static constexpr const char kXhrMark[] = "isAjaxRequest";

    static RequestRoles& instance();

    // The navigation question for a frame's document (type: QWebPage's
    // navigation type). Returns the origin the load is recorded with.
    NavigationOrigin noteNavigation(QWebFrame* frame, const QUrl& url, int navigationType);
    // The engine window's own next load of the frame.
    void markOwnLoad(QWebFrame* frame, const QUrl& url);
    // A 3xx document reply: its target is the frame's next document.
    void markRedirectHop(QWebFrame* frame, const QUrl& target);

    // The role of a request as the network manager sees it; a document's
    // record is taken.
    RequestRoleInfo classify(const QNetworkRequest& request);
    // The origin of the frame's current load, None when none was recorded.
    NavigationOrigin lastOrigin(const QWebFrame* frame) const { return m_lastOrigin.value(frame, NavigationOrigin::None); }

    // Links, script loads and new-window links go through the link steps.
    static bool takesLinkSteps(NavigationOrigin origin);

    void forgetFrame(const QWebFrame* frame);

private:
    RequestRoles() = default;
    using Key = QPair<const QWebFrame*, QString>;
    static Key keyOf(const QWebFrame* frame, const QUrl& url);
    void watch(QWebFrame* frame);

    QHash<Key, NavigationOrigin> m_documents;
    QHash<Key, bool> m_ownLoads;
    QHash<Key, bool> m_redirectHops;
    QHash<const QWebFrame*, NavigationOrigin> m_lastOrigin;
    QHash<const QWebFrame*, bool> m_watched;
};
