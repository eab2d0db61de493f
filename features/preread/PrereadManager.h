#pragma once
#include "foundation/thread/Timer.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>
#include <QWebElement>
#include <memory>
#include <optional>

class CWebView;
class QWebFrame;
class WebPageVq;

// A page loaded in the hidden page for the reader mode, or its failure.
class IReaderPageLoad {
public:
    virtual ~IReaderPageLoad() = default;
    virtual void readerPageLoaded(QWebFrame& frame) = 0;
    virtual void readerLoadFailed() = 0;
};

// A document's next-page link: the link, its address and the document's
// node count before its text.
struct NextPageLink {
    QWebElement link;
    QUrl url;
    int nodeCount = 0;
};

// Reads a tab's next page ahead: the best next-page link of the shown page
// is loaded in the window's hidden companion page, its links drawn orange
// while it loads and green once it has; following the link then shows the
// loaded page at once. The engine cannot move a document between frames, so
// the shown frame loads the page again with every answer served from what
// the hidden load kept (no request; the page's scripts run again). One per
// engine window, a child of its tab page. Engine thread only.
class PrereadManager : public QObject {
    Q_OBJECT
public:
    static constexpr double kWaitSeconds = 5.0;
    ~PrereadManager() override;

    // The window's manager, made on first use; null for a page of no window.
    static PrereadManager* of(WebPageVq& page, bool create = true);
    // Registers the page hooks, the settings listener and the replay source.
    static void install();

    int options() const { return m_options; }
    void setOptions(int options);

    // The enable test of the shown page.
    bool isEnabled() const;
    // A pre-read entry exists and reads this address.
    bool matchesNextUrl(const QUrl& url) const;
    // The shown main frame asks for the pre-read address: show the loaded
    // page, or wait for it. The frame's own load does not go on.
    void navigateToPreread(const QUrl& url);
    bool hasCompletedPreread() const;
    QUrl nextUrl() const { return m_entry ? m_entry->nextUrl : QUrl(); }
    bool isLoaded() const { return m_entry && m_entry->loaded; }
    bool isRequested() const { return m_entry && m_entry->requested; }
    // Drops the candidate, the pending link and the entry.
    void reset();
    // The window stops the page's loads: a followed link waited for is not
    // loaded afterwards.
    void cancel();

    // The replay of a committed page: the addresses answered from the hidden
    // load while the shown frame takes the page.
    bool isReplaying(const QUrl& url) const { return m_replaying.contains(stripped(url)); }
    // The main-frame navigation question of the shown page: false takes it.
    bool takeNavigation(QWebFrame* frame, const QUrl& url, bool historyStep, bool ownLoad);

    static QUrl stripped(const QUrl& url) { return url.adjusted(QUrl::RemoveFragment); }

    // The best next-page link of a frame's document (a page of its own
    // site).
    static std::optional<NextPageLink> findNextLink(QWebFrame& frame);
    // The shown document's next-page link, found at its load end.
    const std::optional<NextPageLink>& documentNextLink() const { return m_documentLink; }

    // The reader mode: while it is on no page is read ahead unasked; it
    // loads its pages in the hidden page, one at a time.
    void setReaderActive(bool on) { m_readerActive = on; }
    void loadForReader(const QUrl& url, IReaderPageLoad* reader);
    // Forgets the waiting reader and stops the hidden page's loads.
    void detachReader();
    // An entry that is not loaded yet is dropped, its load stopped.
    void cancelUnfinished();
    // The hidden page's main frame (the read-ahead page once loaded).
    QWebFrame* hiddenFrame() const;

private:
    struct Candidate {
        QWebElement link;
        int rank = 0;
        int nodeCount = 0;
        QUrl documentUrl;
    };
    struct Entry {
        bool requested = false;
        bool loaded = false;
        QUrl documentUrl;
        QUrl nextUrl;
    };

    PrereadManager(CWebView& window, WebPageVq& owner, WebPageVq& hidden);
    void ownerLoadFinished(bool ok);
    void hiddenLoadFinished(bool ok);
    void findCandidate();
    void scheduleEvaluation();
    void evaluateCandidate(Timer<PrereadManager>*);
    void giveUpWaiting(Timer<PrereadManager>*);
    void markLinks(const QString& href);
    void updateMarks();
    void commit();
    void finishReplay();
    void stopHiddenLoads();
    QUrl ownerUrl() const;

    CWebView& m_window;
    QPointer<WebPageVq> m_owner;
    QPointer<WebPageVq> m_hidden;
    int m_options = 0;
    std::optional<Candidate> m_candidate;
    std::optional<Candidate> m_pendingLink;
    std::optional<Entry> m_entry;
    std::optional<NextPageLink> m_documentLink;
    IReaderPageLoad* m_reader = nullptr;
    QUrl m_readerUrl;
    bool m_readerActive = false;
    QList<QWebElement> m_marked;
    QSet<QUrl> m_replaying;
    QUrl m_replayUrl;
    bool m_historyLoad = false;
    Timer<PrereadManager> m_evaluateTimer;
    Timer<PrereadManager> m_waitTimer;
};
