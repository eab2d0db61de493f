#pragma once
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWebFrame>
#include <functional>
#include <map>


// Whether the page listens to touch events. The engine tells no one when a
// document gains or loses touch listeners, so an injected part counts them
// per document (listeners added and removed, handler properties set and
// cleared, handler attributes in the markup) and tells its document's bridge
// when the count leaves or reaches 0. The page listens while any of its
// frames does; each change is reported once. Engine thread only.
class TouchListenerWatch : public QObject {
    Q_OBJECT
public:
    using Changed = std::function<void(bool listening)>;
    TouchListenerWatch(Changed changed, QObject* parent);

    bool isListening() const { return !m_frames.empty(); }
    void setFrameListening(QWebFrame* frame, bool listening);
    // The bridge of a frame's new document: the old document's listeners are gone.
    QObject* bridgeFor(QWebFrame* frame);

    static QString bridgeName();
    static QString scriptPart();

private:
    void update();

    Changed m_changed;
    std::map<QWebFrame*, QMetaObject::Connection> m_frames; // the frames that listen
    bool m_listening = false;
};

// What one document's part calls: a page that deletes it only stops its own reports.
class TouchListenerBridge : public QObject {
    Q_OBJECT
public:
    TouchListenerBridge(TouchListenerWatch* watch, QWebFrame* frame)
        : m_watch(watch)
        , m_frame(frame)
    {
    }

public slots:
    void listening(bool on)
    {
        if (m_watch && m_frame)
            m_watch->setFrameListening(m_frame, on);
    }

private:
    QPointer<TouchListenerWatch> m_watch;
    QPointer<QWebFrame> m_frame;
};
