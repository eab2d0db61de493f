#pragma once
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>
#include <functional>

class QWebFrame;
class QWebPage;

// Runs the system's script parts in every frame of one engine page, before
// the page's own scripts, and adds the bridge objects the parts use.
//
// Scripts reach every public slot of a bridge, QObject's deleteLater among
// them. So a web frame only ever gets an adapter made for its document: it
// owns nothing the browser needs, offers only its frame's calls and lives
// with the frame, and a page that deletes it loses only its own bridge
// until its next document. Shared objects go to internal frames only.
//
// The engine clears a frame's window object (javaScriptWindowObjectCleared)
// before the first script of a document runs; on documents without scripts
// it does so only when a script is first evaluated, so the first layout of
// every frame forces it. Child frames are followed through frameCreated.
// Engine thread only.
class PageScriptInjector : public QObject {
    Q_OBJECT
public:
    // Where a part or a bridge goes.
    enum class Scope {
        AllFrames,
        MainFrame,
        SameOriginAsMain, // the main frame and frames of its origin
        InternalFrames, // frames showing an "ext:" address (command-capable bridges)
    };

    explicit PageScriptInjector(QWebPage& page);

    // Parts run in name order; empty source removes a part. A part added
    // after a document started runs from that frame's next document on.
    void setScriptPart(const QString& name, const QString& source, Scope scope = Scope::AllFrames);
    // A QObject seen by scripts of internal frames as window[name]. Not
    // owned. Any other scope is refused: web frames get adapters.
    void addBridgeObject(const QString& name, QObject* object, Scope scope = Scope::InternalFrames);
    void removeBridgeObject(const QString& name);
    // An adapter made for each document of a frame, added before the parts
    // run; null adds none. It is the frame's child unless the factory gave it
    // another parent, and it must own nothing: the page may delete it.
    using FrameBridgeFactory = std::function<QObject*(QWebFrame*)>;
    void setFrameBridgeFactory(const QString& name, FrameBridgeFactory factory, Scope scope = Scope::AllFrames);

    // Whether a frame's address is an internal one ("ext:", any case).
    static bool isInternalFrame(const QWebFrame* frame);

signals:
    // Once per document of a frame, after the parts ran.
    void frameScriptsInstalled(QWebFrame* frame);

private:
    struct Part {
        QString source;
        Scope scope;
    };
    struct Bridge {
        QPointer<QObject> object;
        Scope scope;
    };

    void watchFrame(QWebFrame* frame);
    void install(QWebFrame* frame);
    static bool inScope(const QWebFrame* frame, Scope scope);

    QWebPage& m_page;
    QMap<QString, Part> m_parts;
    QMap<QString, Bridge> m_bridges;
    struct FrameBridge {
        FrameBridgeFactory factory;
        Scope scope;
    };
    QMap<QString, FrameBridge> m_frameBridges;
};
