#pragma once
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Responder.h"

namespace ui {

class Event;
class GestureRecognizer;
class ViewController;
class Window;

// The tablet's autoresizing bits.
enum AutoresizingMask : unsigned {
    AutoresizingNone = 0,
    AutoresizingFlexibleLeftMargin = 1 << 0,
    AutoresizingFlexibleWidth = 1 << 1,
    AutoresizingFlexibleRightMargin = 1 << 2,
    AutoresizingFlexibleTopMargin = 1 << 3,
    AutoresizingFlexibleHeight = 1 << 4,
    AutoresizingFlexibleBottomMargin = 1 << 5,
};

// A rectangle on screen: geometry, appearance, subviews, drawing, layout,
// hit testing and touches. Every view is backed by a layer (its delegate),
// and its geometry lives in that layer. Main thread only.
//
// Views are kept alive by RefPtr: the superview holds its subviews, a touch
// holds its view while the finger is down.
class View : public Responder, public LayerDelegate {
public:
    View();
    explicit View(const Rect& frame);
    ~View() override;

    Layer* layer() const { return m_layer.get(); }

    // Geometry, in the superview's coordinates (frame, center) or the view's own (bounds).
    Rect frame() const { return m_layer->frame(); }
    virtual void setFrame(const Rect& frame);
    Rect bounds() const { return m_layer->bounds(); }
    void setBounds(const Rect& bounds);
    Point center() const { return m_layer->position(); }
    void setCenter(Point center);
    AffineTransform transform() const { return m_layer->transform(); }
    void setTransform(const AffineTransform& t);

    // Tree.
    View* superview() const { return m_superview; }
    const std::vector<RefPtr<View>>& subviews() const { return m_subviews; }
    void addSubview(RefPtr<View> view);
    void insertSubview(RefPtr<View> view, size_t index);
    void insertSubviewAbove(RefPtr<View> view, const View* sibling);
    void insertSubviewBelow(RefPtr<View> view, const View* sibling);
    void removeFromSuperview();
    void bringSubviewToFront(View* view);
    void sendSubviewToBack(View* view);
    bool isDescendantOfView(const View* view) const;
    // The window the view is in, or null.
    virtual Window* window() const;

    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    // This view or the first descendant (depth first) with the tag.
    View* viewWithTag(int tag);

    // Appearance.
    bool isHidden() const { return m_layer->isHidden(); }
    virtual void setHidden(bool hidden) { m_layer->setHidden(hidden); }
    double alpha() const { return m_layer->opacity(); }
    void setAlpha(double alpha);
    Color backgroundColor() const { return m_layer->backgroundColor(); }
    void setBackgroundColor(const Color& color);
    bool isOpaque() const { return m_layer->isOpaque(); }
    void setOpaque(bool opaque) { m_layer->setOpaque(opaque); }
    bool clipsToBounds() const { return m_layer->masksToBounds(); }
    void setClipsToBounds(bool clips) { m_layer->setMasksToBounds(clips); }
    ContentMode contentMode() const { return m_contentMode; }
    void setContentMode(ContentMode mode);

    // Interaction.
    bool isUserInteractionEnabled() const { return m_userInteraction; }
    void setUserInteractionEnabled(bool enabled) { m_userInteraction = enabled; }
    bool isExclusiveTouch() const { return m_exclusiveTouch; }
    void setExclusiveTouch(bool exclusive) { m_exclusiveTouch = exclusive; }
    bool isMultipleTouchEnabled() const { return m_multipleTouch; }
    void setMultipleTouchEnabled(bool enabled) { m_multipleTouch = enabled; }

    // Autoresizing: how the view follows a change of its superview's size.
    unsigned autoresizingMask() const { return m_autoresizing; }
    void setAutoresizingMask(unsigned mask) { m_autoresizing = mask; }
    bool autoresizesSubviews() const { return m_autoresizesSubviews; }
    void setAutoresizesSubviews(bool on) { m_autoresizesSubviews = on; }

    // Drawing: drawRect is called in the view's coordinates whenever the
    // window is composed; setNeedsDisplay asks for a new composition.
    virtual void drawRect(GraphicsContext& context, const Rect& rect) { }
    void setNeedsDisplay() { m_layer->setNeedsDisplay(); }
    void setNeedsDisplayInRect(const Rect&) { m_layer->setNeedsDisplay(); }

    // Layout.
    virtual void layoutSubviews() { }
    void setNeedsLayout();
    void layoutIfNeeded();
    virtual Size sizeThatFits(Size size) const { return bounds().size(); }
    void sizeToFit();

    // Conversions between views of one window; null means the window.
    Point convertPointToView(Point point, const View* view) const;
    Point convertPointFromView(Point point, const View* view) const;
    Rect convertRectToView(const Rect& rect, const View* view) const;
    Rect convertRectFromView(const Rect& rect, const View* view) const;

    // Hit testing, in the view's coordinates.
    virtual View* hitTest(Point point, Event* event);
    virtual bool pointInside(Point point, Event* event) const;

    // Gesture recognisers run before the view sees a touch.
    void addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer);
    void removeGestureRecognizer(GestureRecognizer* recognizer);
    const std::vector<std::shared_ptr<GestureRecognizer>>& gestureRecognizers() const { return m_recognizers; }

    // Hooks of the tree.
    virtual void willMoveToSuperview(View* newSuperview) { }
    virtual void didMoveToSuperview() { }
    virtual void willMoveToWindow(Window* newWindow) { }
    virtual void didMoveToWindow() { }
    virtual void didAddSubview(View* subview) { }
    virtual void willRemoveSubview(View* subview) { }

    // The controller whose view this is; set by ViewController.
    ViewController* viewController() const { return m_viewController; }
    void setViewController(ViewController* controller) { m_viewController = controller; }
    Responder* nextResponder() const override;

    // Named animations: changes of frame, bounds, center, transform, alpha and
    // background colour between begin and commit animate on the clock.
    using AnimationWillStart = std::function<void(const QString& name, void* context)>;
    using AnimationDidStop = std::function<void(const QString& name, bool finished, void* context)>;
    static void beginAnimations(const QString& name, void* context = nullptr);
    static void setAnimationDuration(double seconds);
    static void setAnimationDelay(double seconds);
    static void setAnimationCurve(AnimationCurve curve);
    static void setAnimationWillStart(AnimationWillStart callback);
    static void setAnimationDidStop(AnimationDidStop callback);
    static void commitAnimations();
    static bool areAnimationsEnabled();
    static void setAnimationsEnabled(bool enabled);
    // Block form.
    static void animate(double duration, const std::function<void()>& changes,
                        std::function<void(bool finished)> completion = {});

    // LayerDelegate.
    void drawLayer(Layer& layer, GraphicsContext& context) override;

protected:
    // For views over a layer of their own kind (tiled layers).
    explicit View(RefPtr<Layer> layer, const Rect& frame);

private:
    void detachFromSuperview();
    void resizeSubviews(Size oldSize);
    void autoresize(Size oldSuperSize, Size newSuperSize);
    void notifyWindowChange(Window* newWindow, bool before);
    void geometryChanged(Size oldSize);

    RefPtr<Layer> m_layer;
    View* m_superview = nullptr;
    std::vector<RefPtr<View>> m_subviews;
    std::vector<std::shared_ptr<GestureRecognizer>> m_recognizers;
    ViewController* m_viewController = nullptr;
    int m_tag = 0;
    ContentMode m_contentMode = ContentMode::ScaleToFill;
    bool m_userInteraction = true;
    bool m_exclusiveTouch = false;
    bool m_multipleTouch = false;
    bool m_needsLayout = true;
    bool m_autoresizesSubviews = true;
    unsigned m_autoresizing = AutoresizingNone;
};

} // namespace ui
