#pragma once
#include <QObject>

class SelectionUtils;

// Told by the page's scroll listener when an element (not the page) scrolls.
class SelectionScrollBridge : public QObject {
    Q_OBJECT
public:
    explicit SelectionScrollBridge(SelectionUtils* owner)
        : m_owner(owner)
    {
    }
public slots:
    void elementScrolled();

private:
    SelectionUtils* m_owner;
};
