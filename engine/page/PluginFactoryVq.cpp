/*
 * Answers the engine's plug-in questions by asking one process-wide host and remembers the last
 * state per address and type. create() starts a plug-in through the host, report() takes later
 * changes, and stateOf() lets listeners read the result after stateChanged, which carries no data
 * itself. Without a host no type is offered and nothing is created.
 */
#include "engine/page/PluginFactoryVq.h"

#include "platform/core/ThreadChecks.h"

#include <QMetaObject>
#include <QWidget>

namespace {

PluginFactoryVq::IPluginHost*& registeredHost()
{
    static PluginFactoryVq::IPluginHost* host = nullptr;
    return host;
}

} // namespace

void PluginFactoryVq::setHost(IPluginHost* host)
{
    registeredHost() = host;
}

PluginFactoryVq::PluginFactoryVq(QObject* parent)
    : QWebPluginFactory(parent)
{
}

QList<QWebPluginFactory::Plugin> PluginFactoryVq::plugins() const
{
    IPluginHost* host = registeredHost();
    return host ? host->plugins() : QList<Plugin>();
}

bool PluginFactoryVq::offers(const QString& mimeType) const
{
    for (const Plugin& plugin : plugins()) {
        for (const MimeType& type : plugin.mimeTypes) {
            if (type.name.compare(mimeType, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

PluginFactoryVq::Key PluginFactoryVq::keyOf(const QUrl& url, const QString& mimeType)
{
    // Lower-casing the type matches the case-blind comparison in offers(), so "Image/X" and
    // "image/x" share one entry. The address keeps its case.
    return { url.toString(), mimeType.toLower() };
}

QObject* PluginFactoryVq::create(const QString& mimeType, const QUrl& url, const QStringList&, const QStringList&) const
{
    platform::assertEngineThread();
    IPluginHost* host = registeredHost();
    if (!host || !offers(mimeType))
        return nullptr;
    const State state = host->start(*const_cast<PluginFactoryVq*>(this), mimeType, url);
    // State 0 means nothing was started: no entry is written and the engine gets null. Any other
    // state is stored after start() returns, so it replaces what the host may have reported for
    // the same key meanwhile.
    if (state.state != 0) {
        m_states.insert(keyOf(url, mimeType), state);
        // Told on the next turn: the engine is inside its widget update now.
        QMetaObject::invokeMethod(const_cast<PluginFactoryVq*>(this), "stateChanged", Qt::QueuedConnection);
    }
    if (state.state == 0)
        return nullptr;
    // A widget the page never paints (it has no view) and never shows: the
    // engine takes the plug-in as started and draws no missing-plug-in mark
    // over the placeholder.
    auto* widget = new QWidget;
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    return widget;
}

std::optional<PluginFactoryVq::State> PluginFactoryVq::stateOf(const QUrl& url, const QString& mimeType) const
{
    const auto it = m_states.constFind(keyOf(url, mimeType));
    if (it == m_states.constEnd())
        return std::nullopt;
    return *it;
}

void PluginFactoryVq::report(const QUrl& url, const QString& mimeType, const State& state)
{
    platform::assertEngineThread();
    const Key key = keyOf(url, mimeType);
    // value() yields a default State for an unknown key, so contains() is needed to let a first
    // report equal to that default through. Repeated states emit nothing.
    if (m_states.value(key) == state && m_states.contains(key))
        return;
    m_states.insert(key, state);
    emit stateChanged();
}
