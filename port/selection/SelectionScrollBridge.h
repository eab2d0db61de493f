#pragma once
#include <QObject>
#include <QPointer>

class SelectionUtils;

// Told by the page's scroll listener when an element (not the page) scrolls.
// One per document: it owns nothing, and once the owner's `alive` object is
// gone its call does nothing.
class SelectionScrollBridge : public QObject {
    Q_OBJECT
public:
    SelectionScrollBridge(SelectionUtils* owner, QObject* alive)
        : m_owner(owner)
        , m_alive(alive)
    {
    }
public slots:
    void elementScrolled();

private:
    SelectionUtils* m_owner;
    QPointer<QObject> m_alive;
};
