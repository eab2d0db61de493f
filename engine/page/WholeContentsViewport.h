#pragma once
#include <QObject>
#include <QSize>

class QWebPage;

// The geometry the port keeps on an engine page: the page lays out at the
// layout width (the preferred contents size), and its viewport always spans
// the whole contents, so any rectangle of the page paints, far below the
// first screen too, and every change is reported by repaintRequested. The
// engine never scrolls (scroll bars off); the shell owns the scroll position.
// Engine thread only.
class WholeContentsViewport : public QObject {
    Q_OBJECT
public:
    explicit WholeContentsViewport(QWebPage& page);

    // Lays the page out at this width; the viewport is at least this big.
    void setLayoutSize(const QSize& layoutSize);
    QSize layoutSize() const { return m_layoutSize; }
    // The page lays out at least this wide (desktop pages); the layout size
    // stays the one given.
    void setMinimumLayoutWidth(int width);
    int effectiveLayoutWidth() const;
    // The main frame's contents size as last reported.
    QSize contentsSize() const;

private:
    void follow(const QSize& contents);

    QWebPage& m_page;
    void applyPreferredSize();

    QSize m_layoutSize;
    int m_minimumWidth = 0;
};
