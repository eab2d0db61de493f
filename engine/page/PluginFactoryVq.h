#pragma once
#include <QHash>
#include <QObject>
#include <QPair>
#include <QUrl>
#include <QWebPluginFactory>
#include <optional>

// The port's plug-in code as the engine meets it: the engine asks the page's
// plug-in factory for every embed and object it would run. A page here has
// no view, so a plug-in widget would never be painted: the factory starts
// none itself. What runs a plug-in registers as the process's plug-in host;
// the factory keeps the state the host reports for each element (its address
// and type) and tells the page when one changes, so the placeholder follows.
// Without a host no plug-in is offered. Engine thread only.
class PluginFactoryVq : public QWebPluginFactory {
    Q_OBJECT
public:
    // 3 started, 4 loading (with the progress fraction), 5 and 6 the host's
    // other states; 0: the host does not run this content.
    struct State {
        int state = 0;
        float progress = 0;
        bool operator==(const State&) const = default;
    };
    class IPluginHost {
    public:
        virtual ~IPluginHost() = default;
        virtual QList<Plugin> plugins() const = 0;
        // An element of one of the offered types: the state it starts in.
        virtual State start(PluginFactoryVq& factory, const QString& mimeType, const QUrl& url) = 0;
    };
    static void setHost(IPluginHost* host);

    explicit PluginFactoryVq(QObject* parent);

    QList<Plugin> plugins() const override;
    QObject* create(const QString& mimeType, const QUrl& url, const QStringList& argumentNames,
        const QStringList& argumentValues) const override;

    // Whether a plug-in is offered for the type.
    bool offers(const QString& mimeType) const;
    // The state the host last reported for the element, none when it has not.
    std::optional<State> stateOf(const QUrl& url, const QString& mimeType) const;
    // The host's later reports (progress, failure); a change is announced.
    void report(const QUrl& url, const QString& mimeType, const State& state);

signals:
    void stateChanged();

private:
    using Key = QPair<QString, QString>;
    static Key keyOf(const QUrl& url, const QString& mimeType);
    mutable QHash<Key, State> m_states;
};
