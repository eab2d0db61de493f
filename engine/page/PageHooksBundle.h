#pragma once
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantList>
#include <QVector>
#include <functional>

class QWebElement;
class QWebFrame;
class QWebPage;
class PageScriptInjector;

// The page hooks' one script (res/hooks/PageHooks.js) in every frame of a
// page, before the page's scripts, and its report bridge: each document of a
// frame gets its own bridge, which acts for that frame only, checks each
// report's arguments against the registered kind and drops reports of a
// document the frame has left. With scripts off nothing of it runs.
//
// Kinds and modules are process-wide, registered at start-up. A module is
// a script body run inside the bundle with `report(kind, args)` in scope.
// Engine thread only.
class PageHooksBundle : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(QWebFrame* frame, const QVariantList& args)>;
    // QMetaType ids of the arguments, in order (QMetaType::QString, Bool, Int,
    // or qMetaTypeId<QWebElement>() first for reportElement).
    static void registerReport(const QString& kind, QVector<int> argumentTypes, Handler handler);
    static void setModule(const QString& name, const QString& source);
    static QString bridgeName() { return QStringLiteral("__vqPageHooks"); }
    // The script as it runs, modules included.
    static QString script();

    PageHooksBundle(QWebPage& page, PageScriptInjector& scripts);
    // Runs a report as the bridge would (tests, C++ paths with scripts off).
    static bool dispatch(QWebFrame* frame, uint64_t generation, const QString& kind, const QVariantList& args);
};

// One document's bridge: scripts see only report().
class PageHooksBridge : public QObject {
    Q_OBJECT
public:
    PageHooksBridge(QWebFrame* frame, uint64_t generation);
public slots:
    void report(const QString& kind, const QVariantList& args);
    // An element goes as its own argument (a list cannot carry it); the
    // handler gets it first, as a QWebElement.
    void reportElement(const QString& kind, const QWebElement& element, const QVariantList& args);

private:
    QPointer<QWebFrame> m_frame;
    uint64_t m_generation;
};
