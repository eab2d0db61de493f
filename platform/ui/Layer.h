#pragma once
#include <QString>
#include <functional>
#include <map>
#include <mutex>
#include <variant>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Image.h"


namespace ui {

class GraphicsContext;
class Layer;

// The tablet's numbering; a view's content mode and a layer's contents gravity.
enum class ContentMode {
    ScaleToFill = 0, ScaleAspectFit = 1, ScaleAspectFill = 2, Redraw = 3, Center = 4,
    Top = 5, Bottom = 6, Left = 7, Right = 8, TopLeft = 9, TopRight = 10, BottomLeft = 11, BottomRight = 12,
};

// Where the contents image goes inside bounds for a content mode.
Rect contentRect(ContentMode mode, const Rect& bounds, Size contentSize);

// Draws a layer's own content (the view behind a view's layer).
class LayerDelegate {
public:
    virtual ~LayerDelegate() = default;
    virtual void drawLayer(Layer& layer, GraphicsContext& context) = 0;
};

enum class AnimationCurve { EaseInOut = 0, EaseIn = 1, EaseOut = 2, Linear = 3 };

// An animated property of a layer, from one value to another over a span of
// the clock (platform::Clock::monotonic). While it runs the compositor shows
// the interpolated value; the model value is already the final one.
struct LayerAnimation {
    enum class Property { Opacity, Position, Bounds, Transform, BackgroundColor };
    using Value = std::variant<double, Point, Rect, AffineTransform, Color>;

    Property property = Property::Opacity;
    Value from;
    Value to;
    double beginTime = 0; // monotonic seconds; 0 = when added
    double duration = 0.25;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    // Called once: finished is false when the animation was removed or replaced.
    std::function<void(bool finished)> didStop;

    // An opacity animation, as the tile layers use.
    static LayerAnimation opacity(double from, double to, double duration);
};

// A rectangle of content in a tree of layers: background colour, a contents
// image, delegate drawing and sublayers in z-order (last on top), placed in
// its superlayer by position, anchor point and transform.
//
// The tree and geometry are main-thread state. setContents() may also be
// called from other threads (tile render threads).
class Layer : public platform::RefCounted {
public:
    Layer();
    ~Layer() override;

    Rect bounds() const { return m_bounds; }
    void setBounds(const Rect& bounds);
    Point position() const { return m_position; }
    void setPosition(Point position);
    Point anchorPoint() const { return m_anchor; }
    void setAnchorPoint(Point anchor);
    AffineTransform transform() const { return m_transform; }
    void setTransform(const AffineTransform& t);
    // The bounding box of the transformed bounds in the superlayer.
    Rect frame() const;
    void setFrame(const Rect& frame);

    double opacity() const { return m_opacity; }
    void setOpacity(double opacity);
    bool isHidden() const { return m_hidden; }
    void setHidden(bool hidden);
    Color backgroundColor() const { return m_background; }
    void setBackgroundColor(const Color& color);
    bool masksToBounds() const { return m_masksToBounds; }
    void setMasksToBounds(bool masks);
    bool isOpaque() const { return m_opaque; }
    void setOpaque(bool opaque) { m_opaque = opaque; }

    RefPtr<Image> contents() const;
    void setContents(RefPtr<Image> image);
    ContentMode contentsGravity() const { return m_gravity; }
    void setContentsGravity(ContentMode gravity);

    LayerDelegate* delegate() const { return m_delegate; }
    void setDelegate(LayerDelegate* delegate) { m_delegate = delegate; }
    // Marks the layer for drawing at the next composition.
    void setNeedsDisplay();
    // Own content; default asks the delegate.
    virtual void drawInContext(GraphicsContext& context);

    Layer* superlayer() const { return m_superlayer; }
    const std::vector<RefPtr<Layer>>& sublayers() const { return m_sublayers; }
    void addSublayer(RefPtr<Layer> layer);
    void insertSublayer(RefPtr<Layer> layer, size_t index);
    void insertSublayerAbove(RefPtr<Layer> layer, const Layer* sibling);
    void insertSublayerBelow(RefPtr<Layer> layer, const Layer* sibling);
    void removeFromSuperlayer();
    QString name() const { return m_name; }
    void setName(const QString& name) { m_name = name; }

    // Maps points of this layer (bounds coordinates) to its superlayer's.
    AffineTransform transformToSuperlayer() const;
    // From this layer's coordinates to another layer of the same tree (null: the root).
    AffineTransform transformToLayer(const Layer* other) const;

    // Animations by key; adding under a key replaces (stops) the previous one.
    void addAnimation(const LayerAnimation& animation, const QString& key);
    void removeAnimation(const QString& key);
    void removeAllAnimations();
    bool hasAnimation(const QString& key) const;
    std::vector<QString> animationKeys() const;

    // The values shown now: the model values with running animations applied.
    double presentationOpacity() const;
    Point presentationPosition() const;
    Rect presentationBounds() const;
    AffineTransform presentationTransform() const;
    Color presentationBackgroundColor() const;

    // Draws this layer and its sublayers into the context in this layer's own
    // coordinate space (its own position, transform and opacity left out).
    void renderInContext(GraphicsContext& context);
    // Draws this layer as its superlayer sees it (position, transform,
    // opacity), at the presentation values. Used by the compositor.
    void renderAsSublayer(GraphicsContext& context, double parentOpacity);

    // Counts every change that affects the picture, so the presenter can tell
    // whether to compose again.
    static uint64_t changeCount();
    // True while any layer has a running animation.
    static bool animationsRunning();
    // Main thread: ends every running animation as if its time had run out
    // (its stop callback told it finished), also those the callbacks start.
    // Answers how many it ended.
    static int finishAllAnimations();

protected:
    void changed();

private:
    struct Running {
        LayerAnimation animation;
        uint64_t timer = 0; // run-loop timer id
    };
    const LayerAnimation* runningAnimation(LayerAnimation::Property property) const;
    void stopAnimation(const QString& key, bool finished);
    void renderContent(GraphicsContext& context, double opacity);
    AffineTransform placement(Point position, const Rect& bounds, const AffineTransform& t) const;

    Rect m_bounds;
    Point m_position;
    Point m_anchor { 0.5, 0.5 };
    AffineTransform m_transform;
    double m_opacity = 1.0;
    bool m_hidden = false;
    bool m_masksToBounds = false;
    bool m_opaque = false;
    Color m_background = clearColor();
    mutable std::mutex m_contentsMutex;
    RefPtr<Image> m_contents;
    ContentMode m_gravity = ContentMode::ScaleToFill;
    LayerDelegate* m_delegate = nullptr;
    Layer* m_superlayer = nullptr;
    std::vector<RefPtr<Layer>> m_sublayers;
    std::map<QString, Running> m_animations;
    QString m_name;
};

// Groups layer changes; changes are applied at once here, so begin and
// commit only nest. On threads other than the main thread they do nothing.
class Transaction {
public:
    static void begin();
    static void commit();
    static void setDisableActions(bool disable);
    static void setAnimationDuration(double seconds);
};

} // namespace ui
