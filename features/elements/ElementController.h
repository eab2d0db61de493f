#pragma once
#include <QSize>
#include <QString>
#include <QWebElement>
#include <functional>
#include <memory>

class ElementHost;
class QPainter;

// What the relay hands a controller: a mouse event of the page at page
// coordinates, and whether the user made it.
struct ElementEvent {
    // "click", "mousedown", "mousemove", "mouseup", "focus", "blur";
    // "vqrefresh" (the engine window's repaint: x "layout only", y "reset")
    QString type;
    int x = 0;
    int y = 0;
    bool trusted = false;
};

// What a controller lays its element out by.
struct ElementLayoutContext {
    int viewportWidth = 0; // the frame's layout width (W)
    bool landscape = false; // the screen is wider than high
    double zoom = 1;        // the element's zoom factor
};

// The C++ side of one own element of a local page: made by the element host
// when it binds the element (in document order), dropped when the element
// leaves the document. It lays the element out with inline styles and, when
// it paints, draws into an image the host serves as the element's
// background. Engine thread only.
class ElementController {
public:
    ElementController(ElementHost& host, const QWebElement& element);
    virtual ~ElementController();
    ElementController(const ElementController&) = delete;
    ElementController& operator=(const ElementController&) = delete;

    ElementHost& host() const { return m_host; }
    QWebElement element() const { return m_element; }
    // The host's key of the element (its "vq-key" attribute).
    int key() const { return m_key; }

    // Once, right after the controller was made and keyed.
    virtual void bound() { }
    // An event on the element or inside it; true: handled (the page's own
    // handlers do not see it). The nearest own element is asked first, then
    // its own ancestors in turn until one handles it.
    virtual bool handleEvent(const ElementEvent& event) { (void)event; return false; }
    // An attribute of the element changed (names lower-cased).
    virtual void attributeChanged(const QString& name) { (void)name; }
    // Sizes and margins for the frame's width; run when bound, when the
    // width or the screen's orientation changes.
    virtual void layout(const ElementLayoutContext& context) { (void)context; }
    // The page's settings were applied again (skin, slot counts).
    virtual void settingsChanged() { }

    // Painting controllers draw the element's box into an image of its size.
    virtual bool paints() const { return false; }
    virtual void paint(QPainter& painter, const QSize& box) { (void)painter; (void)box; }
    // Draws again now and shows the new image.
    void repaint();

    // An inline style value that beats the page's own rules.
    void setStyle(const QString& property, const QString& value);
    // The element's integer attribute; 0 when it is no number.
    int intAttribute(const QString& name) const;
    // Lets the element take the focus (a page's own tab order is kept).
    void makeFocusable();

private:
    friend class ElementHost;
    ElementHost& m_host;
    QWebElement m_element;
    int m_key = 0;
};

using ElementControllerMaker = std::function<std::unique_ptr<ElementController>(ElementHost& host, const QWebElement& element)>;
