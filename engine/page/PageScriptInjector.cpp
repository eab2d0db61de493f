/*
 * Watches each frame for a cleared window object and then installs the system's objects and
 * scripts into it. The setters only edit the name-keyed maps; install() reads them at the next
 * clearing, so a change does not touch a document already set up. Within one install the shared
 * bridges come first, then the per-document ones, then the script parts, and the signal last.
 */
#include "engine/page/PageScriptInjector.h"

#include <QWebFrame>
#include <QWebPage>
#include <QWebSecurityOrigin>

PageScriptInjector::PageScriptInjector(QWebPage& page)
    : QObject(&page)
    , m_page(page)
{
    // The main frame is watched directly and frameCreated covers later frames. Child frames that
    // already exist are not picked up, so the injector has to be built before the page loads
    // content.
    watchFrame(page.mainFrame());
    connect(&page, &QWebPage::frameCreated, this, &PageScriptInjector::watchFrame);
}

void PageScriptInjector::setScriptPart(const QString& name, const QString& source, Scope scope)
{
    if (source.isEmpty())
        m_parts.remove(name);
    else
        m_parts.insert(name, Part { source, scope });
}

void PageScriptInjector::addBridgeObject(const QString& name, QObject* object, Scope scope)
{
    if (scope != Scope::InternalFrames) {
        qWarning("PageScriptInjector: a shared bridge object is for internal frames only (%s)", qPrintable(name));
        return;
    }
    // Held through a QPointer: if the object is deleted elsewhere, the entry stays but install()
    // skips it.
    m_bridges.insert(name, Bridge { object, scope });
}

void PageScriptInjector::removeBridgeObject(const QString& name)
{
    m_bridges.remove(name);
}

void PageScriptInjector::setFrameBridgeFactory(const QString& name, FrameBridgeFactory factory, Scope scope)
{
    if (factory)
        m_frameBridges.insert(name, FrameBridge { std::move(factory), scope });
    else
        m_frameBridges.remove(name);
}

bool PageScriptInjector::isInternalFrame(const QWebFrame* frame)
{
    return frame && frame->url().scheme().compare(QLatin1String("ext"), Qt::CaseInsensitive) == 0;
}

bool PageScriptInjector::inScope(const QWebFrame* frame, Scope scope)
{
    switch (scope) {
    case Scope::AllFrames:
        return true;
    case Scope::MainFrame:
        return frame == frame->page()->mainFrame();
    case Scope::SameOriginAsMain: {
        const QWebFrame* main = frame->page()->mainFrame();
        if (frame == main)
            return true;
        const QWebSecurityOrigin a = frame->securityOrigin(), b = main->securityOrigin();
        // Scheme, host and port must all agree, so http and https on one host are different
        // origins. The empty-scheme test keeps two frames without a real origin from counting as
        // equal.
        return !a.scheme().isEmpty() && a.scheme() == b.scheme() && a.host() == b.host() && a.port() == b.port();
    }
    case Scope::InternalFrames:
        return isInternalFrame(frame);
    }
    return false;
}

void PageScriptInjector::watchFrame(QWebFrame* frame)
{
    if (!frame)
        return;
    QPointer<QWebFrame> guarded(frame);
    // With this as context object, the connection ends when the injector is destroyed.
    connect(frame, &QWebFrame::javaScriptWindowObjectCleared, this, [this, guarded] {
        if (guarded)
            install(guarded);
    });
    // Documents without scripts clear their window object only when a script
    // is first evaluated: the empty one forces it (the parts then run there).
    connect(frame, &QWebFrame::initialLayoutCompleted, this, [guarded] {
        if (guarded)
            guarded->evaluateJavaScript(QString());
    });
}

void PageScriptInjector::install(QWebFrame* frame)
{
    for (auto it = m_bridges.constBegin(); it != m_bridges.constEnd(); ++it) {
        if (it->object && inScope(frame, it->scope))
            frame->addToJavaScriptWindowObject(it.key(), it->object.data());
    }
    for (auto it = m_frameBridges.constBegin(); it != m_frameBridges.constEnd(); ++it) {
        if (!inScope(frame, it->scope))
            continue;
        if (QObject* bridge = it->factory(frame)) {
            // A parentless bridge is tied to the frame's lifetime; a parent chosen by the factory
            // is left alone.
            if (!bridge->parent())
                bridge->setParent(frame);
            frame->addToJavaScriptWindowObject(it.key(), bridge);
        }
    }
    // Parts run after both bridge loops, so their top-level code can already use the bridges, and
    // a part can rely on globals set by one whose name sorts earlier.
    for (const Part& part : m_parts) {
        if (inScope(frame, part.scope))
            frame->evaluateJavaScript(part.source);
    }
    emit frameScriptsInstalled(frame);
}
