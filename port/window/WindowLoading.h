#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <cstdint>

class CWebView;
class QWebFrame;

// The engine window's loads and their progress: typed addresses, local
// pages, "ext:" command addresses, "wnd:" pages, form posts, data, history
// steps, the question whether an address is loaded at all; the load-state
// machine that reports progress, titles and the display address to the tab,
// and the browser's error page. Engine thread.
class WindowLoading {
public:
    explicit WindowLoading(CWebView& window)
        : m_window(window)
    {
    }
    WindowLoading(const WindowLoading&) = delete;
    WindowLoading& operator=(const WindowLoading&) = delete;

    struct PageInfoRecord {
        QString address;
        QString size;
        QString link;
        QString image;
        QString encoding;
    };
    struct FormPostRecord {
        QString address;
        QByteArray body;
    };
    struct DataLoadRecord {
        QString address;
        QByteArray data;
    };

    // Loading (WindowLoading.cpp).
    bool loadURL(const QString& address);                   // 11
    void openSelectionAsUrl();                              // 50
    bool pageInfo(PageInfoRecord& record);                  // 13
    void stopLoading();                                     // 16
    bool goBack();                                          // 8
    bool goForward();                                       // 9
    bool canGoBack() const;
    bool canGoForward() const;
    void clearHistory();                                    // 103
    void loadWndPage(const QString& name);                  // 92
    void selectHomeTab(int index, bool keep);               // 108, 109
    bool submitFormPost(const FormPostRecord& record);      // 116
    bool loadData(const QByteArray& data, const QString& mimeType, const QString& encoding, const QString& requestAddress,
        const QString& failingAddress);                     // 64
    bool loadDataWithBase(const QString& data, const QString& mimeType, const QString& encoding,
        const QString& requestAddress, const QString& failingAddress);
    bool loadLocalPage(const QString& key);                 // 77
    // Asked before every document load of the page's frames; the referrer
    // is the requesting frame's address.
    bool canHandleRequest(const QUrl& url, const QString& referrer = QString());
    bool isPrereadPage() const;                             // 110
    bool isProgressSuppressed() const;
    // The read-ahead feature's next page, while it holds one (set by it;
    // tests set it).
    void setPrereadPage(const QString& address) { m_prereadAddress = address; }
    const QString& prereadAddress() const { return m_prereadAddress; }
    // The last address a link of one of the browser's own pages opened.
    void setLastInternalPageLink(const QString& address) { m_lastInternalPageLink = address; }
    const QString& lastInternalPageLink() const { return m_lastInternalPageLink; }

    // Progress and the error page (WindowProgress.cpp).
    void notifyProgress(QWebFrame* frame, int notification);
    void addReceivedBytes(int length);
    int receivedBytes() const { return m_receivedBytes; }
    int loadState() const { return m_loadState; }
    void postProgress(int kind, float fraction, int64_t bytes, const QString& text);
    void postResourceProgress(int kind, int value1, int value2, int total, int done);
    void preReadDone();
    void didReceiveTitle(QWebFrame* frame, const QString& title);
    QString mainFrameTitle() const;
    // The shown document's title (its address when it has none) and address
    // to the shell, as at the end of a load.
    void postShownTitle(QWebFrame* frame);
    // A typed address that starts no load of its own (a move to an anchor of
    // the shown document, a refused command): the shell set the tab loading
    // for it, and the shown page's title, address and finish end that.
    void endCountedLoadOnShownPage(QWebFrame* frame);
    // The error page's HTML for a failed load of the frame; false when the
    // failure shows none (a cancellation, code 256, no template, not the
    // tab page's main frame).
    bool showErrorPage(QWebFrame* frame, const QString& domain, int code, const QString& failingUrl,
        const QString& description, QByteArray& html);
    void noteFirstLayout(QWebFrame* frame);
    void postMainResponseStart(double startTime);

private:
    // Opens a page of the local page store at its own address.
    bool loadStorePage(const QString& address);
    void prepareHistoryStep();
    bool isTabMainFrame(const QWebFrame* frame) const;

    CWebView& m_window;
    int m_loadState = 3;
    int m_receivedBytes = 0;
    bool m_progressEnabled = true;
    bool m_stopping = false;
    bool m_pluginFlag = false;
    bool m_documentFlag = false;
    QString m_failingAddress;
    QString m_prereadAddress;
    QString m_lastInternalPageLink;
};
