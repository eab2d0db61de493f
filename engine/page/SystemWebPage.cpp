#include "engine/page/SystemWebPage.h"

#include "foundation/thread/ShellCommand.h"
#include "foundation/thread/ShellThread.h"

#include <QCoreApplication>
#include <QNetworkRequest>
#include <QPainter>
#include <QTimer>
#include <QWebFrame>
#include <QWebHistory>

SystemWebPage::SystemWebPage(IThreadCmdHandler* shell, QSize viewport)
    : m_shell(shell)
{
    // The page scrolls itself inside a viewport of the view's size and is
    // laid out at the view's width.
    setViewportSize(viewport);
    mainFrame()->setScrollBarPolicy(Qt::Horizontal, Qt::ScrollBarAlwaysOff);
    mainFrame()->setScrollBarPolicy(Qt::Vertical, Qt::ScrollBarAlwaysOff);
    connect(this, &QWebPage::loadStarted, this, [this] {
        m_progressDone = false;
        report(LoadStarted, new State(snapshot()));
    });
    connect(this, &QWebPage::loadProgress, this, [this](int progress) {
        // The engine says 100 before a failed load ends: the estimate waits
        // for the end, which tells a finished load from a failed one.
        if (progress >= 100)
            return;
        State* state = new State(snapshot());
        state->progress = progress;
        report(Progress, state);
    });
    connect(this, &QWebPage::loadFinished, this, [this](bool ok) {
        if (ok && !m_progressDone) {
            m_progressDone = true;
            State* done = new State(snapshot());
            done->progress = 100;
            report(Progress, done);
        }
        State* state = new State(snapshot());
        state->ok = ok;
        state->progress = ok ? 100 : 0;
        report(LoadFinished, state);
        scheduleRender();
    });
    connect(this, &QWebPage::repaintRequested, this, [this](const QRect&) { scheduleRender(); });
    connect(this, &QWebPage::scrollRequested, this, [this](int, int, const QRect&) { scheduleRender(); });
    connect(mainFrame(), &QWebFrame::contentsSizeChanged, this, [this](const QSize&) { scheduleRender(); });
    // The engine thread winds down (its loop ends): what the page still says
    // (a load the end of the loop cuts off) reaches no shell handler, which
    // would only ask the stopping thread again.
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, [this] { detach(); });
}

SystemWebPage::~SystemWebPage()
{
    // The engine's destructor still ends a running load (loadFinished): by then
    // this part of the page is gone, so its handlers go first.
    disconnect(mainFrame(), nullptr, this, nullptr);
    disconnect(this, nullptr, this, nullptr);
}

SystemWebPage::State SystemWebPage::snapshot() const
{
    State state;
    state.title = mainFrame()->title();
    state.url = mainFrame()->url().toString(QUrl::FullyEncoded);
    state.canGoBack = history()->canGoBack();
    state.canGoForward = history()->canGoForward();
    state.contentsSize = mainFrame()->contentsSize();
    state.scroll = mainFrame()->scrollPosition();
    return state;
}

void SystemWebPage::report(Report type, State* state)
{
    if (!m_shell) {
        delete state;
        return;
    }
    auto* record = new ShellCommand;
    record->type = type;
    record->handler = m_shell;
    record->payload = Payload::of(std::unique_ptr<State>(state)); // freed with an undelivered report
    ShellThread::instance().post(record);
}

void SystemWebPage::setViewport(QSize size)
{
    setViewportSize(size);
    scheduleRender();
}

void SystemWebPage::scrollTo(QPoint position)
{
    mainFrame()->setScrollPosition(position);
    scheduleRender();
}

void SystemWebPage::scheduleRender()
{
    if (m_renderPending)
        return;
    m_renderPending = true;
    QTimer::singleShot(0, this, [this] { render(); });
}

void SystemWebPage::render()
{
    m_renderPending = false;
    const QSize size = viewportSize();
    if (size.isEmpty() || !m_shell)
        return;
    State* state = new State(snapshot());
    state->image = QImage(size, QImage::Format_ARGB32_Premultiplied);
    state->image.fill(Qt::white);
    QPainter painter(&state->image);
    mainFrame()->render(&painter);
    painter.end();
    report(Picture, state);
}

bool SystemWebPage::acceptNavigationRequest(QWebFrame* frame, const QNetworkRequest& request, NavigationType type)
{
    if (!m_shell)
        return QWebPage::acceptNavigationRequest(frame, request, type);
    NavigationRequest ask;
    ask.url = request.url().toString(QUrl::FullyEncoded);
    ask.contentType = request.header(QNetworkRequest::ContentTypeHeader).toString();
    // The main document of a top-level load is the request itself.
    const QUrl mainDocument = frame && frame != mainFrame() ? mainFrame()->url() : request.url();
    ask.mainDocumentPath = mainDocument.path();
    ask.navigationType = int(type);
    ShellCommand record;
    record.type = Navigation;
    record.handler = m_shell;
    record.payload = Payload::borrow(ask);
    record.flags = ShellCommand::SenderKeepsRecord;
    // Waits re-entrantly; a view that has gone answers nothing: load as asked.
    if (!ShellThread::instance().sendSync(&record))
        return true;
    return ask.accept;
}
