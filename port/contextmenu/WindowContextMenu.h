#pragma once
#include <QByteArray>
#include <QPoint>
#include <QString>

class CWebView;

// The engine window's long-press menu: the page's DOM event, the hit under
// the point, the menu posted to the tab (window command 38) and the item the
// shell picked (engine command 58). Engine thread.
class WindowContextMenu {
public:
    explicit WindowContextMenu(CWebView& window)
        : m_window(window)
    {
    }
    WindowContextMenu(const WindowContextMenu&) = delete;
    WindowContextMenu& operator=(const WindowContextMenu&) = delete;

    // A long press at a point (contents coordinates): the page's DOM event,
    // then the menu for what lies there (window command 38 with copies).
    void openContextMenu(const QPoint& point);
    void runContextMenuItem(int tag);                            // 58
    QByteArray encodedImageFor(const QString& address) const;

private:
    CWebView& m_window;
};
