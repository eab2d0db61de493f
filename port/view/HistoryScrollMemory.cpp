#include "port/view/HistoryScrollMemory.h"

#include "engine/page/WebPageVq.h"
#include "port/view/WindowView.h"
#include "port/window/CWebView.h"
#include "port/window/PictureImageOwnerVq.h"

#include <QWebFrame>
#include <QWebHistory>
#include <QWebHistoryItem>

HistoryScrollMemory::HistoryScrollMemory(CWebView& window, WebPageVq& page)
    : QObject(&page)
    , m_window(window)
    , m_page(page)
{
    QWebFrame* main = page.mainFrame();
    connect(&page, &QWebPage::saveFrameStateRequested, this, [this, main](QWebFrame* frame, QWebHistoryItem* item) {
        if (frame == main && item)
            save(item);
    });
    connect(&page, &QWebPage::restoreFrameStateRequested, this, [this, main](QWebFrame* frame) {
        if (frame == main && m_step == Step::Loading)
            restore();
    });
    connect(main, &QWebFrame::loadStarted, this, [this] {
        if (m_step == Step::Asked)
            m_step = Step::Loading;
    });
    // A step inside the page commits no new document: it keeps its own.
    connect(main, &QWebFrame::urlChanged, this, [this] {
        if (m_step == Step::Asked)
            m_step = Step::None;
    });
    connect(main, &QWebFrame::loadFinished, this, [this] {
        if (m_step == Step::Loading)
            m_step = Step::None;
    });
}

void HistoryScrollMemory::historyStepStarted()
{
    m_step = Step::Asked;
}

// Asked for as the page is left, before the next document's commit puts
// the shell's position back at the origin.
void HistoryScrollMemory::save(QWebHistoryItem* item)
{
    item->setUserData(m_window.pictureOwner().scrollPosition());
}

// Asked for at the document's first layout and again at its load end;
// a position past a shorter page's contents clamps.
void HistoryScrollMemory::restore()
{
    const QVariant saved = m_page.history()->currentItem().userData();
    if (saved.canConvert<QPoint>())
        m_window.view().scriptScrollTo(saved.toPoint());
}
