#pragma once
#include "port/selection/FieldCaretHiding.h"
#include "foundation/thread/Timer.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <memory>

class CWebView;
class QPainter;
class SelectionScrollBridge;
class TouchSelection;

// The page's selection as script sees it, in document coordinates (the
// engine's viewport spans the page, so client rectangles are document ones).
struct SelectionGeometry {
    enum class Kind { None, Caret, Range };
    Kind kind = Kind::None;
    QRect startCaret;   // one unit wide, at the start of the first line box
    QRect endCaret;     // at the end of the last line box
    int firstLineTop = 0;
    int lastLineBottom = 0;
    QRect editableBox;  // the editable element that holds the selection, or empty
};

// Free copy: the touch selection's handles, locator, magnifier and copy
// menu of one engine window's page. Engine thread only.
class SelectionUtils {
public:
    explicit SelectionUtils(CWebView* window);
    ~SelectionUtils();
    SelectionUtils(const SelectionUtils&) = delete;
    SelectionUtils& operator=(const SelectionUtils&) = delete;

    // Whether the shell has told its menu's size (engine command 104).
    static bool copyMenuSizeReported();
    // The reported size + 20 each way, or 300 × 100 before a report (screen units).
    static QSize copyMenuSize();

    void setSelectionMode(bool on);
    bool selectionMode() const { return m_selectionMode; }
    void setDragging(bool on);
    bool isDragging() const { return m_dragging; }
    void setMagnifierHold(bool on) { m_magnifierHold = on; }

    void startMenuTimer();
    bool isMenuTimerActive() const { return m_menuTimer.isActive(); }
    void showCopyMenu();
    void hideCopyMenu();
    void hideCopyMenuIfShown();
    bool isCopyMenuShown() const { return m_copyMenuShown; }

    void showLocator();
    void hideLocator();
    bool isLocatorShown() const { return m_locatorShown; }
    void hideLocatorAndMagnifier();
    void restartLocatorTimer();
    void stopLocatorTimer();
    // The finger in document coordinates.
    void showMagnifier(const QPoint& finger);
    void hideMagnifier();
    const QRect& magnifierRect() const { return m_magnifierRect; }

    // A point in document coordinates on the locator, its area grown by the caret height.
    bool hitLocator(const QPoint& point) const;
    // 1 the start handle, 2 the end handle, 0 none (the end wins where both meet).
    int hitHandle(const QPoint& point) const;
    const QRect& startHandleRect() const { return m_startHandleRect; }
    const QRect& endHandleRect() const { return m_endHandleRect; }
    const QRect& locatorRect() const { return m_locatorRect; }

    // Selects the range the page holds now, shows the menu, hides locator and magnifier.
    void selectRangeAndShowMenu();
    // After a tap in a text field with text: the locator under its caret for 3 s.
    bool focusTextField();
    // A long press's "select": the link's text, or the word at the point.
    void selectAtPoint(const QPoint& point);
    // The touch handlers that drive this controller.
    TouchSelection& touch() { return *m_touch; }
    // After the page painted rect (document coordinates).
    void paint(QPainter& painter, const QRect& dirty);
    // An element of the page scrolled: handles or locator follow it.
    void layerScrolled();

    // Read from the page; tests may replace it.
    SelectionGeometry selectionGeometry() const;
    QRect caretRect() const;
    QRect visibleContentRect() const;
    // The window's scale s: the display scale, else its zoom.
    float scale() const;
    QSize pictureSize(int slot) const;
    int length(int n) const;
    // Placements, from the geometry and the pictures.
    QRect startHandleBar(const SelectionGeometry& g) const;
    QRect endHandleBar(const SelectionGeometry& g) const;
    QRect startHandlePicture(const SelectionGeometry& g) const;
    QRect endHandlePicture(const SelectionGeometry& g) const;
    QRect locatorPlacement(const QRect& caret) const;
    // The magnification for a line of height d under the finger.
    static double magnification(double pictureHeight, double lineHeight);

private:
    void menuTimerFired(Timer<SelectionUtils>*);
    void locatorTimerFired(Timer<SelectionUtils>*);
    void invalidate(const QRect& rect);
    void paintHandles(QPainter& painter, const QRect& dirty);
    void paintMagnifier(QPainter& painter);

    CWebView* m_window;
    bool m_selectionMode = false;
    FieldCaretHiding m_caret;
    bool m_magnifierHold = false;
    QRect m_startHandleRect;
    QRect m_endHandleRect;
    QRect m_magnifierRect;
    QRect m_magnifierSource;
    QRect m_paintedMagnifierRect;
    Timer<SelectionUtils> m_menuTimer;
    bool m_copyMenuShown = false;
    QRect m_paintedLocatorRect;
    QRect m_locatorRect;
    Timer<SelectionUtils> m_locatorTimer;
    bool m_locatorShown = false;
    bool m_dragging = false;
    int m_caretHeight = 0;
    // Lives as long as this: the page's scroll adapters check it.
    std::unique_ptr<QObject> m_alive;
    std::unique_ptr<TouchSelection> m_touch;
};
