#pragma once
#include <QObject>
#include <QPointer>
#include <QVariantList>

class QWebFrame;

// The relay's "vqHost" in one local frame's document: an adapter that owns
// nothing and reaches the page's element host only while its frame is a
// local one. Engine thread only.
class ElementHostBridge : public QObject {
    Q_OBJECT
public:
    explicit ElementHostBridge(QWebFrame* frame);

public slots:
    // True: the element (key) handled the event.
    bool event(int key, const QString& type, int x, int y, bool trusted);
    void attributeChanged(int key, const QString& name);
    void elementsAdded();
    void elementsRemoved(const QVariantList& keys);

private:
    class ElementHost* host() const;
    QPointer<QWebFrame> m_frame;
};
