/*
 * Keeps a page's viewport as large as its contents. A new layout size or minimum width becomes the
 * page's preferred contents size; the size that layout then reports comes back through
 * contentsSizeChanged to follow(), which resizes the viewport. A minimum width given before the
 * first layout size is only stored, and takes effect when that size arrives.
 */
#include "engine/page/WholeContentsViewport.h"

#include <QWebFrame>
#include <QWebPage>
#include <algorithm>

WholeContentsViewport::WholeContentsViewport(QWebPage& page)
    : QObject(&page)
    , m_page(page)
{
    QWebFrame* frame = page.mainFrame();
    frame->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    frame->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    connect(frame, &QWebFrame::contentsSizeChanged, this, &WholeContentsViewport::follow);
}

void WholeContentsViewport::setLayoutSize(const QSize& layoutSize)
{
    // Empty sizes are dropped, so once a layout size is set it stays non-empty.
    if (layoutSize.isEmpty() || layoutSize == m_layoutSize)
        return;
    m_layoutSize = layoutSize;
    applyPreferredSize();
}

void WholeContentsViewport::setMinimumLayoutWidth(int width)
{
    if (width == m_minimumWidth)
        return;
    m_minimumWidth = width;
    if (!m_layoutSize.isEmpty())
        applyPreferredSize();
}

int WholeContentsViewport::effectiveLayoutWidth() const
{
    return std::max(m_layoutSize.width(), m_minimumWidth);
}

void WholeContentsViewport::applyPreferredSize()
{
    const QSize preferred(effectiveLayoutWidth(), m_layoutSize.height());
    if (m_page.preferredContentsSize() != preferred)
        m_page.setPreferredContentsSize(preferred);
    // Called directly as well: the contents size may stay the same, and then no signal comes,
    // though the lower bound has moved.
    follow(m_page.mainFrame()->contentsSize());
}

QSize WholeContentsViewport::contentsSize() const
{
    return m_page.mainFrame()->contentsSize();
}

void WholeContentsViewport::follow(const QSize& contents)
{
    // Each side takes the larger value: contents of 800x3000 with a layout of 1024x600 give
    // 1024x3000.
    const QSize viewport(std::max(contents.width(), effectiveLayoutWidth()), std::max(contents.height(), m_layoutSize.height()));
    if (!viewport.isEmpty() && viewport != m_page.viewportSize())
        m_page.setViewportSize(viewport);
}
