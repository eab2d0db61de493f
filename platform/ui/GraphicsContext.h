#pragma once
#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"

namespace ui {

// A drawing context shaped like the tablet's 2D drawing API, over QPainter on
// a premultiplied-ARGB QImage. Coordinates are points with y down; the
// context's scale maps points to pixels. Usable on any thread, one thread at a time.
class GraphicsContext {
public:
    // When the painter over an image begins: at once, or on the first call
    // that draws (or asks for it). Until then the transformation, the clips
    // and the save stack are only noted: a context whose pixels are written
    // another way (a batch's copy) costs no painter.
    enum class Begin { Now, OnFirstUse };
    // Draws into target (converted to premultiplied ARGB when it is not);
    // target must outlive the context.
    explicit GraphicsContext(QImage& target, double scale = 1.0, Begin begin = Begin::Now);
    // Borrows a painter that is already active (the compositor's).
    explicit GraphicsContext(QPainter& painter);
    ~GraphicsContext();
    GraphicsContext(const GraphicsContext&) = delete;
    GraphicsContext& operator=(const GraphicsContext&) = delete;

    // A device-RGB bitmap context of size points at scale, cleared to transparent.
    static std::unique_ptr<GraphicsContext> createBitmapContext(Size size, double scale = 1.0);
    // For bitmap contexts: the pixels drawn so far as an image at the context's scale.
    RefPtr<Image> makeImage() const;
    const QImage* bitmap() const { return m_ownedImage.get(); }

    // The target is the window at `origin` of the larger image `whole` (the
    // same memory): a painter of several windows of one image may paint them
    // through it at once. Set by whoever made the window.
    struct Window {
        QImage whole;
        QPoint origin;
    };
    void setWindowOf(Window window) { m_window = std::move(window); }
    const std::optional<Window>& windowOf() const { return m_window; }

    QPainter& painter()
    {
        if (!m_painter)
            beginPainter();
        return *m_painter;
    }
    // The image drawn into, when the target is one.
    QImage* targetImage() const;
    // The opacity drawing has now.
    double alpha() const;
    void setRenderHint(QPainter::RenderHint hint, bool on);

    void saveGState();
    void restoreGState();

    void translateCTM(double tx, double ty);
    void scaleCTM(double sx, double sy);
    void rotateCTM(double radians);
    void concatCTM(const AffineTransform& t);
    AffineTransform ctm() const;

    void clipToRect(const Rect& r);
    void clipToPath();
    Rect clipBoundingBox() const;
    // The clip is all its bounding box: only rects clipped to, each under a
    // transform that keeps edges on the axes (false once unsure).
    bool clipIsItsBox() const { return m_clipIsItsBox; }

    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    void setLineWidth(double w);
    void setAlpha(double a);
    void setShouldAntialias(bool on);
    // Fills with the image repeated from the origin (a pattern colour).
    void setFillPattern(const RefPtr<Image>& image);
    // Blend modes the system uses: normal (source over) and copy.
    void setCopyBlend(bool copy);

    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void clearRect(const Rect& r);
    void fillEllipseInRect(const Rect& r);
    void strokeEllipseInRect(const Rect& r);

    void beginPath();
    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    void addRect(const Rect& r);
    void addEllipseInRect(const Rect& r);
    void addRoundedRect(const Rect& r, double radius);
    void closePath();
    void fillPath();
    void strokePath();

    // Draws the image into r; a stretchable image keeps its caps unscaled.
    void drawImage(const Rect& r, const Image& image);
    void drawImage(const Rect& r, const QImage& image);
    // A linear gradient of colours at locations (0..1), from start to end, over the clip.
    void drawLinearGradient(const std::vector<Color>& colors, const std::vector<double>& locations,
                            Point start, Point end);
    // Text in r with Qt alignment and wrap flags.
    void drawText(const QString& text, const Rect& r, const QFont& font, const Color& color, int flags);

private:
    void drawNinePatch(const Rect& r, const Image& image);
    void beginPainter();

    // One level of the save stack while the painter waits: what the painter
    // would hold, replayed into it when it begins.
    struct Noted {
        AffineTransform transform;
        std::vector<std::pair<Rect, AffineTransform>> clips; // each with the transform it was set under
        QPainter::RenderHints hints;
    };

    std::unique_ptr<QImage> m_ownedImage;
    QImage* m_target = nullptr;
    std::vector<Noted> m_noted; // only while the painter of m_target waits
    std::unique_ptr<QPainter> m_ownedPainter;
    QPainter* m_painter = nullptr;
    bool m_clipIsItsBox = false;
    double m_scale = 1.0;
    std::optional<Window> m_window;
    QPainterPath m_path;
    QBrush m_fill { Qt::black };
    QPen m_stroke { Qt::black, 1.0 };
};

} // namespace ui
