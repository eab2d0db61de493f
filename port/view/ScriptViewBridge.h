#pragma once
#include <QObject>
#include <QPoint>

class CWebView;

// Script scrolling of the main frame, bridged to the shell's scroll
// position: the engine's own position stays 0 under the whole-contents
// viewport, so an injected part answers the window's scroll and size
// properties from here and routes scrollTo/scrollBy/scroll here.
class ScriptViewBridge : public QObject {
    Q_OBJECT
    Q_PROPERTY(int scrollX READ scrollX)
    Q_PROPERTY(int scrollY READ scrollY)
    Q_PROPERTY(int viewWidth READ viewWidth)
    Q_PROPERTY(int viewHeight READ viewHeight)
public:
    explicit ScriptViewBridge(CWebView& window, QObject* parent)
        : QObject(parent)
        , m_window(window)
    {
    }

    int scrollX() const;
    int scrollY() const;
    int viewWidth() const;
    int viewHeight() const;

    static QString bridgeName();
    static QString scriptPart();

public slots:
    void scrollTo(double x, double y);

private:
    CWebView& m_window;
};
