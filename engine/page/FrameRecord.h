#pragma once
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QSize>
#include <QString>
#include <QUrl>
#include <cstdint>
#include <memory>

class QWebFrame;

// The system's state of one frame's document, per load generation: what the
// engine's document and document loader would carry (flags, the proxy's
// response values, the response's type and length). A record is made when
// a frame's document response arrives and becomes the frame's current one
// when that document commits. Engine thread only.
struct FrameRecord {
    enum Flag : uint8_t {
        MobilePage = 1 << 0,
        InternalPage = 1 << 1,
        SmallPage = 1 << 2,
        // Served by the local page store (set where store pages enter).
        LocalPage = 1 << 3,
        ProxyExecJS = 1 << 6,
    };
    // What later parts keep with a document.
    enum class Slot { Reader, ReadAhead, Proxy, FormState, Count };

    uint64_t generation = 0; // 0: no document committed yet
    QUrl address;
    bool mainFrame = false;

    // Document values.
    uint8_t flags = 0;
    QString dataMode; // "vqm-data-mode"
    QString pageInfo; // "pageinfo"
    bool xhtmlMobile = false; // isXHTMLMPDocument
    bool viewportUserScalable = true; // "vq-user-scalable"
    bool hasVqUserScalable = false;

    // Document loader values.
    QString mimeType;         // as given to the engine (after the rewriters)
    QString originalMimeType; // as the server sent it
    QByteArray contentLength; // the "Content-Length" text, empty when absent
    QHash<QByteArray, QByteArray> headers; // lower-case names, first value
    bool proxyRecoded = false;    // "ProxyRecoded" present and not empty
    bool cameThroughProxy = false;
    int httpStatus = 0;
    bool hadResponse = false; // false for documents set as content
    bool errorPage = false;   // the browser's error page
    // Unscaled sizes of images the proxy scaled down ("image-orig-size"), by address.
    QHash<QString, QSize> originalImageSizes;

    std::shared_ptr<void> extras[int(Slot::Count)];

    bool has(Flag flag) const { return flags & flag; }
    QByteArray header(const char* lowerName) const { return headers.value(lowerName); }
};

// Hears record changes of every frame.
class IFrameRecordListener {
public:
    virtual ~IFrameRecordListener() = default;
    // A new document committed: the record is the frame's current one.
    virtual void frameCommitted(QWebFrame* frame, const FrameRecord& record) { (void)frame; (void)record; }
    // Flags of the frame's current record changed (changed: the bits that moved).
    virtual void frameFlagsChanged(QWebFrame* frame, const FrameRecord& record, uint8_t changed)
    {
        (void)frame; (void)record; (void)changed;
    }
};

// The records of every frame. A pending record is made at the document
// response; the frame's next new document (a provisional load, then the
// address) makes it current. A document without a response (set content,
// "wnd:" pages) gets a fresh record at its commit.
class FrameRecords {
public:
    static FrameRecords& instance();

    // The record being built for the frame's coming document (set its
    // address: a commit of another address drops it).
    FrameRecord& pending(QWebFrame* frame);
    // The frame's current record; null before its first commit.
    bool hasPending(const QWebFrame* frame, const FrameRecord* record) const;
    // The pending or current record of the frame's document at this address.
    const FrameRecord* recordFor(const QWebFrame* frame, const QUrl& address) const;
    FrameRecord* current(const QWebFrame* frame);
    const FrameRecord* current(const QWebFrame* frame) const;
    uint64_t generation(const QWebFrame* frame) const;

    // The frame's next document is the browser's error page.
    void markErrorPage(const QWebFrame* frame);
    // The frame's next document is a page of the local page store.
    void markLocalPage(const QWebFrame* frame);
    // The frame and all its ancestors hold store-served local pages.
    bool isLocalChain(const QWebFrame* frame) const;

    // Flag changes of the current record go to the listeners.
    void setFlag(QWebFrame* frame, FrameRecord::Flag flag, bool on);

    // Listeners are not owned.
    void addListener(IFrameRecordListener* listener);
    void removeListener(IFrameRecordListener* listener);

    // Follows a frame's commits (WebPageVq calls it for every frame).
    void follow(QWebFrame* frame);
    // Makes the pending record (or a fresh one) current; called by follow's
    // commit watch, and by tests.
    void commit(QWebFrame* frame);
    // Commits when a new document of the frame is on its way (the page
    // hooks' bridge asks first: its window object may come before the
    // commit is seen).
    void commitIfProvisional(QWebFrame* frame);

private:
    FrameRecords() = default;
    struct Entry {
        std::shared_ptr<FrameRecord> current;
        std::shared_ptr<FrameRecord> pending;
        uint64_t generation = 0;
        bool provisional = false;
        bool nextIsErrorPage = false;
        bool nextIsLocalPage = false;
    };
    QHash<const QWebFrame*, Entry> m_frames;
    QList<IFrameRecordListener*> m_listeners;
};
