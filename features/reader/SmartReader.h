#pragma once
#include "features/preread/PrereadManager.h"
#include "foundation/thread/Timer.h"

#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QWebElement>
#include <memory>
#include <vector>

class CWebView;
class QWebFrame;
class WebPageVq;

// The reader mode of a tab: an article split over pages of one site is read
// as one document. Each next page is loaded in the tab's hidden page, cut at
// its own next-page link and appended to the shown document below a
// delimiter, one page ahead of what the user sees; leaving shows the page
// being read again as an ordinary document at the same place. Pages of
// another site end the chain (their markup would run in this site's origin).
// One per engine window, a child of its tab page. Engine thread only.
class SmartReader : public QObject, public IReaderPageLoad {
    Q_OBJECT
public:
    enum State { PageNew = 0, PageFailed, PageIdle, PageLoading, PageShown, PageCanceled, PageLast };

    struct Page {
        QString id;
        QUrl url;
        State state = PageNew;
        QWebElement container;
        QString mimeType, encoding;
        QByteArray data;
        QString pageInfo, dataMode;
        QUrl nextUrl;
        Page* above = nullptr;
        Page* below = nullptr;
    };

    // The window's reader, made on first use; null for a page of no window.
    static SmartReader* of(CWebView& window, bool create = true);
    // Registers the reader with the engine window's reader seam.
    static void install();
    ~SmartReader() override;

    // The shown document may be read in reader mode.
    bool canEnter() const;
    bool isActive() const { return m_active; }
    void start();
    // Leaves reader mode at the page and offset being read.
    void restoreCurrentPage();
    QString currentURL() const;
    void scheduleUpdate();
    // The view moved (the shell, a script or the reader itself).
    void viewMoved();

    // The script methods of the rows' buttons.
    void cancelLoad(bool top);
    void reloadPage(bool top);
    // A tap on a row's button that the page's scripts did not see.
    void buttonTapped(const QPoint& point);

    const std::vector<std::unique_ptr<Page>>& pages() const { return m_pages; }
    const Page* current() const { return m_current; }
    const Page* loading() const { return m_loading; }
    // No load, update or place of a left page is waiting.
    bool isIdle() const { return !m_loading && !m_updateTimer.isActive() && !m_restoreTimer.isActive() && !m_restoring; }

    void readerPageLoaded(QWebFrame& frame) override;
    void readerLoadFailed() override;

private:
    SmartReader(CWebView& window, WebPageVq& owner);
    void ownerLoadStarted();
    void ownerLoadFinished(bool ok);
    void restorePlace(Timer<SmartReader>*);
    void goToPlace(bool layout);
    void update(Timer<SmartReader>*);
    void syncCurrentPage();
    Page* addPage(const QUrl& url, Page* above);
    void capture(Page& page, QWebFrame& frame, const std::optional<NextPageLink>& link);
    void cutAtNextLink(const QWebElement& link, int nodeCount, bool shown);
    void loadPage(Page& page, bool top = false);
    void cancelLoading(State state);
    void setPageState(Page& page, State state, bool top);
    void endChain(Page& last);
    static bool isLoaded(const Page& page);
    void layOut();
    void saveAnchor();
    void restoreAnchor();
    void trimPages(bool top);
    void unloadPage(Page& page, bool top);
    QWebElement controlBox(bool top) const;
    int visibleTop() const;
    int viewHeight() const;
    QPoint offsetInCurrentPage() const;
    void drop();

    CWebView& m_window;
    QPointer<WebPageVq> m_owner;
    std::vector<std::unique_ptr<Page>> m_pages;
    bool m_active = false;
    bool m_restoring = false;
    Page* m_current = nullptr;
    Page* m_loading = nullptr;
    Page* m_retryTop = nullptr;
    Page* m_retryBottom = nullptr;
    bool m_loadingTop = false;
    // Set once a page was taken out: pages above the first shown load too.
    bool m_upwardLoading = false;
    // The page and offset in it that stay in view while pages above change.
    Page* m_anchor = nullptr;
    int m_anchorOffset = 0;
    QPoint m_restoreOffset;
    // The place read waits for contents that reach it.
    bool m_placePending = false;
    bool m_ownScroll = false;
    Timer<SmartReader> m_updateTimer;
    Timer<SmartReader> m_restoreTimer;
};
