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
    if (layoutSize.isEmpty() || layoutSize == m_layoutSize)
        return;
    m_layoutSize = layoutSize;
    m_page.setPreferredContentsSize(layoutSize);
    follow(m_page.mainFrame()->contentsSize());
}

QSize WholeContentsViewport::contentsSize() const
{
    return m_page.mainFrame()->contentsSize();
}

void WholeContentsViewport::follow(const QSize& contents)
{
    const QSize viewport(std::max(contents.width(), m_layoutSize.width()), std::max(contents.height(), m_layoutSize.height()));
    if (!viewport.isEmpty() && viewport != m_page.viewportSize())
        m_page.setViewportSize(viewport);
}
