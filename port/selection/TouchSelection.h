#pragma once
#include <QPoint>
#include <QSize>
#include <QString>

class CWebView;
class SelectionUtils;

// The touch handlers of free copy: a press on a handle drags that end of
// the selection to the text nearest the finger, a tap ends the mode. Points
// are in contents coordinates. Engine thread only.
class TouchSelection {
public:
    TouchSelection(CWebView* window, SelectionUtils* controller);

    bool handleSelectionPressEvent(const QPoint& point);
    bool handleSelectionMoveEvent(const QPoint& point);
    bool handleSelectionReleaseEvent(const QPoint& point);
    // The text nearest to the point within the padding; false when none is there.
    bool findNearestNodeInTouchRect(const QSize& padding, QPoint& point);
    // Moves the held end of the selection to the text position at the point.
    void updateSelectionToPoint(const QPoint& point);

    int handleMode() const { return m_handleMode; }
    bool pressTaken() const { return m_pressTaken; }

private:
    QString run(const QString& call);

    CWebView* m_window;
    SelectionUtils* m_controller;
    QPoint m_lastPress;
    QPoint m_current;
    int m_handleMode = 0; // 1 the start handle is held, 2 the end handle
    int m_fingerOffset = 0;
    bool m_pressTaken = false;
};
