#pragma once
#include "engine/page/IPageHooks.h"
#include "features/elements/ElementController.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QWebElement>
#include <map>
#include <memory>

class QWebFrame;
class WebPageVq;

// The own elements of one engine page. Own tags have powers only in frames
// that show pages of the local page store, as do all their ancestors: there
// each element of a registered tag gets its controller (in document order),
// the relay script reports its events and changes through the frame's
// "vqHost" bridge, and its painting is served as "vqimg:<page>/<key>/<version>"
// images. Elsewhere the same markup stays plain. Engine thread only.
class ElementHost : public IPageHooks {
public:
    // Registers the host with every page, its relay, its image source and
    // its settings listener; at start-up, before the first page. Runs once.
    static void install();
    // A tag's controllers (lower-case tag name); the same tag replaces its
    // maker. Features register theirs at start-up.
    static void registerTag(const QString& tag, ElementControllerMaker maker);
    static QStringList registeredTags();

    // The host of a page; null when the page has none.
    static ElementHost* of(const QWebPage* page);
    // Every page's host, oldest first.
    static QList<ElementHost*> all();

    explicit ElementHost(WebPageVq& page);
    ~ElementHost() override;

    WebPageVq& page() const { return m_page; }
    int pageId() const { return m_pageId; }

    // Binds the own elements at root and below (frames of local pages
    // only); already bound ones are kept.
    void bindWithin(const QWebElement& root);
    // Drops the controllers of root and the elements below it.
    void unbindWithin(const QWebElement& root);
    // Binds every own element of the page's local frames.
    void bindAll();

    ElementController* controllerOf(const QWebElement& element) const;
    ElementController* controllerForKey(int key) const;
    ElementController* controllerInFrame(const QWebFrame* frame, int key) const;
    template <class T> T* controllerAs(const QWebElement& element) const { return dynamic_cast<T*>(controllerOf(element)); }
    // The first controller of a type whose element has this id, in the
    // main frame.
    template <class T> T* controllerById(const QString& id) const
    {
        for (const auto& entry : m_controllers) {
            auto* found = dynamic_cast<T*>(entry.second.get());
            if (found && found->element().attribute(QStringLiteral("id")) == id)
                return found;
        }
        return nullptr;
    }
    int controllerCount() const { return int(m_controllers.size()); }

    // Draws a painting controller into a new image version and shows it.
    void repaint(ElementController& controller);
    // The image bytes of a "vqimg:" address this page serves; null for
    // anything else.
    QByteArray imageBytes(const QUrl& address) const;
    // The last image drawn for a controller (tests, benchmarks).
    QImage lastImage(int key) const { return m_images.value(key).image; }
    // Device pixels per layout pixel of the images (1 unless set).
    void setDeviceRatio(double ratio) { m_deviceRatio = ratio; }

    // Lays every controller out again; layout() itself runs only when the
    // width or the orientation changed since the last pass.
    void relayout(bool force = false);
    ElementLayoutContext layoutContext() const;

    // The page's dark skin (its settings' night flag).
    bool nightSkin() const { return m_nightSkin; }
    void setNightSkin(bool on);
    // The window applied the page's settings again.
    void settingsApplied();

    // Follows a link of an own element as the user's click in its frame:
    // the hooks' link steps first, then the load.
    void followLink(QWebFrame* frame, const QString& address);

    // The relay's calls, for the frame's bridge (and tests with scripts off).
    // A key answers only for an element of the calling frame.
    bool relayEvent(QWebFrame* frame, int key, const QString& type, int x, int y, bool trusted);
    void relayAttribute(QWebFrame* frame, int key, const QString& name);
    void relayRemoved(QWebFrame* frame, const QVariantList& keys);

    // Whether own tags have powers in a frame.
    static bool isLocalFrame(const QWebFrame* frame);
    // A frame shows a new document (null: a frame went): the controllers of
    // its old one go.
    void frameCommitted(QWebFrame* frame);

private:
    struct Painted {
        QImage image;
        int version = 0;
    };
    void watchFrame(QWebFrame* frame);
    bool isBound(const QWebElement& element) const;
    static bool isAttached(const QWebElement& element);
    void drop(int key);

    WebPageVq& m_page;
    // The context of the host's connections: they end with the host.
    QObject m_context;
    int m_pageId;
    int m_nextKey = 1;
    std::map<int, std::unique_ptr<ElementController>> m_controllers;
    QHash<int, QPointer<QWebFrame>> m_frames;
    QHash<int, Painted> m_images;
    double m_deviceRatio = 1;
    bool m_nightSkin = false;
    int m_laidOutWidth = -1;
    int m_laidOutLandscape = -1;
    bool m_inRelayout = false;
};
