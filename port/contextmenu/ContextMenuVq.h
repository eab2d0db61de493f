#pragma once
#include "port/window/WindowCommands.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QWebHitTestResult>
#include <vector>

class CWebView;

// The page's current context menu: the items for what lay under the finger
// and the hit they were built for. One per page (a child of the page); the
// next long press replaces it.
class ContextMenuVq : public QObject {
public:
    // What population reads from the hit (gathered from the engine).
    struct Hit {
        bool editable = false;
        bool focusedIsInput = false;
        QString linkAddress;
        QString linkText;
        QString imageAddress;
        QString pageAddress;
        int imageNaturalWidth = 0;
        bool imageLoaded = false; // finished without error, with data
        bool autoLoadImages = true;
        int naviSlot = -1;        // a navigation-slot element's index
        bool selectionMode = false;
        bool hasSelection = false;
    };

    explicit ContextMenuVq(QObject* page)
        : QObject(page)
    {
        setObjectName(QLatin1String(kName));
    }
    static constexpr const char* kName = "vqContextMenu";

    // The items for a hit, in order, with their enabled states.
    // `askSelectionMenu` is the shell's count (window command 78).
    static std::vector<ContextMenuItemCopy> populate(const Hit& hit, int selectionMenuCount, class INavigationPageModel* model);

    void set(const Hit& hit, const QWebHitTestResult& result, std::vector<ContextMenuItemCopy> items)
    {
        m_hit = hit;
        m_result = result;
        m_items = std::move(items);
    }
    bool holds(int tag) const;
    const Hit& hit() const { return m_hit; }
    const QWebHitTestResult& result() const { return m_result; }
    const std::vector<ContextMenuItemCopy>& items() const { return m_items; }

    static ContextMenuVq* of(QObject* page);

private:
    Hit m_hit;
    QWebHitTestResult m_result;
    std::vector<ContextMenuItemCopy> m_items;
};
