/*
 * Builds the view tree over a matching tree of layers, where each view is its layer's delegate and
 * keeps its geometry and colours there. Setters first record the change with ViewAnimation when an
 * animation block is open, then update the layer; a new size goes on to the subviews and marks
 * layout. insertSubview() and detachFromSuperview() change both trees together, and the callers
 * wrap them in the will and did callbacks. Hit testing and coordinate conversion work through the
 * layers' transforms, so they follow moved and transformed views.
 */
#include "platform/ui/View.h"

#include <algorithm>

#include "platform/ui/GraphicsContext.h"
#include "platform/ui/ViewAnimation.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/GestureRecognizer.h"

namespace ui {

using Property = LayerAnimation::Property;

View::View()
    : View(Rect())
{
}

View::View(const Rect& frame)
    : View(makeRef<Layer>(), frame)
{
}

View::View(RefPtr<Layer> layer, const Rect& frame)
    : m_layer(std::move(layer))
{
    m_layer->setDelegate(this);
    // Set on the layer directly: a view under construction records no animation and triggers no
    // layout.
    m_layer->setFrame(frame);
}

View::~View()
{
    // The layer, subviews and recognisers are reference-counted and may outlive this view, so
    // their pointers back to it are cleared.
    m_layer->setDelegate(nullptr);
    for (auto& sub : m_subviews)
        sub->m_superview = nullptr;
    for (auto& r : m_recognizers)
        r->attachToView(nullptr);
}

// Callers read oldSize before they change the layer. A change of the bounds origin alone leaves
// the size equal and so causes no layout.
void View::geometryChanged(Size oldSize)
{
    if (oldSize != bounds().size()) {
        resizeSubviews(oldSize);
        setNeedsLayout();
        if (m_superview)
            m_superview->setNeedsLayout();
    }
}

void View::setFrame(const Rect& frame)
{
    Size oldSize = bounds().size();
    // A frame is animated as bounds and position. With the anchor at (0.5, 0.5), the frame (10,
    // 20, 100, 50) gives the position (60, 45). The starting values must be read before the layer
    // takes the new frame.
    if (ViewAnimation::isRecording()) {
        Rect newBounds(bounds().topLeft(), frame.size());
        Point anchor = m_layer->anchorPoint();
        Point newCenter(frame.x() + anchor.x() * frame.width(), frame.y() + anchor.y() * frame.height());
        ViewAnimation::record(m_layer.get(), Property::Bounds, m_layer->presentationBounds(), newBounds);
        ViewAnimation::record(m_layer.get(), Property::Position, m_layer->presentationPosition(), newCenter);
    }
    m_layer->setFrame(frame);
    geometryChanged(oldSize);
}

void View::setBounds(const Rect& b)
{
    Size oldSize = bounds().size();
    if (ViewAnimation::isRecording())
        ViewAnimation::record(m_layer.get(), Property::Bounds, m_layer->presentationBounds(), b);
    m_layer->setBounds(b);
    geometryChanged(oldSize);
}

void View::setCenter(Point c)
{
    if (ViewAnimation::isRecording())
        ViewAnimation::record(m_layer.get(), Property::Position, m_layer->presentationPosition(), c);
    m_layer->setPosition(c);
}

void View::setTransform(const AffineTransform& t)
{
    if (ViewAnimation::isRecording())
        ViewAnimation::record(m_layer.get(), Property::Transform, m_layer->presentationTransform(), t);
    m_layer->setTransform(t);
    if (m_superview)
        m_superview->setNeedsLayout();
}

void View::setAlpha(double a)
{
    // The recorded target is clamped: an alpha of 1.5 animates to 1.
    if (ViewAnimation::isRecording())
        ViewAnimation::record(m_layer.get(), Property::Opacity, m_layer->presentationOpacity(), std::clamp(a, 0.0, 1.0));
    m_layer->setOpacity(a);
}

void View::setBackgroundColor(const Color& color)
{
    if (ViewAnimation::isRecording())
        ViewAnimation::record(m_layer.get(), Property::BackgroundColor, m_layer->presentationBackgroundColor(), color);
    m_layer->setBackgroundColor(color);
}

void View::setContentMode(ContentMode mode)
{
    m_contentMode = mode;
    m_layer->setContentsGravity(mode);
    setNeedsDisplay();
}

Window* View::window() const
{
    // The question climbs the superviews; a top view that keeps this version is in no window.
    return m_superview ? m_superview->window() : nullptr;
}

void View::notifyWindowChange(Window* newWindow, bool before)
{
    // The callbacks may take views out of the tree, so this view is held and the loop runs over a
    // copy of the children. A parent is told before its children.
    RefPtr<View> keep(this);
    if (before)
        willMoveToWindow(newWindow);
    else
        didMoveToWindow();
    std::vector<RefPtr<View>> children = m_subviews;
    for (auto& child : children)
        child->notifyWindowChange(newWindow, before);
}

void View::addSubview(RefPtr<View> view)
{
    insertSubview(std::move(view), m_subviews.size());
}

void View::insertSubview(RefPtr<View> view, size_t index)
{
    // Refusing an ancestor of this view keeps the tree free of cycles.
    if (!view || view.get() == this || isDescendantOfView(view.get()))
        return;
    // A subview of this view is only reordered, without callbacks. Its removal shifts the later
    // places down: moving A to index 3 in [A, B, C] leaves [B, C], index becomes 2 and the result
    // is [B, C, A].
    if (view->m_superview == this) {
        auto it = std::find(m_subviews.begin(), m_subviews.end(), view);
        size_t old = size_t(it - m_subviews.begin());
        m_subviews.erase(it);
        if (index > old)
            --index;
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + ptrdiff_t(index), view);
    } else {
        // Read before the move, because a detached view no longer finds its old window.
        Window* oldWindow = view->window();
        Window* newWindow = window();
        view->willMoveToSuperview(this);
        if (oldWindow != newWindow)
            view->notifyWindowChange(newWindow, true);
        // The will callbacks above still saw the old tree. The view parameter holds a reference,
        // so the view survives leaving its old parent's list.
        view->detachFromSuperview();
        // Limited only now, since the callbacks may have changed the number of subviews.
        index = std::min(index, m_subviews.size());
        m_subviews.insert(m_subviews.begin() + ptrdiff_t(index), view);
        view->m_superview = this;
        if (oldWindow != newWindow)
            view->notifyWindowChange(newWindow, false);
        view->didMoveToSuperview();
        didAddSubview(view.get());
    }
    // Layers follow the subview order; other sublayers keep their places.
    const Layer* below = index > 0 ? m_subviews[index - 1]->layer() : nullptr;
    // The lower neighbour is the reference; the lowest view goes under its upper neighbour, and a
    // sole subview has neither and is simply added.
    if (below)
        m_layer->insertSublayerAbove(view->m_layer, below);
    else if (index + 1 < m_subviews.size())
        m_layer->insertSublayerBelow(view->m_layer, m_subviews[index + 1]->layer());
    else
        m_layer->addSublayer(view->m_layer);
    setNeedsLayout();
}

void View::insertSubviewAbove(RefPtr<View> view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view in front. In [A, B, C], placing A above B gives index 2,
    // which insertSubview() lowers to 1 for [B, A, C].
    size_t at = it == m_subviews.end() ? m_subviews.size() : size_t(it - m_subviews.begin()) + 1;
    insertSubview(std::move(view), at);
}

void View::insertSubviewBelow(RefPtr<View> view, const View* sibling)
{
    auto it = std::find_if(m_subviews.begin(), m_subviews.end(), [&](auto& v) { return v.get() == sibling; });
    // An unknown sibling puts the view at the back.
    size_t at = it == m_subviews.end() ? 0 : size_t(it - m_subviews.begin());
    insertSubview(std::move(view), at);
}

// Cuts the links of both trees without the window and superview callbacks, which are the caller's
// part. The caller must hold a reference, as the parent's list may have the last one.
void View::detachFromSuperview()
{
    View* parent = m_superview;
    if (!parent)
        return;
    parent->willRemoveSubview(this);
    m_superview = nullptr;
    m_layer->removeFromSuperlayer();
    auto& list = parent->m_subviews;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& v) { return v.get() == this; }), list.end());
}

void View::removeFromSuperview()
{
    if (!m_superview)
        return;
    // Keeps the view alive for the callbacks that follow its removal from the parent's list.
    RefPtr<View> keep(this);
    Window* oldWindow = window();
    willMoveToSuperview(nullptr);
    if (oldWindow)
        notifyWindowChange(nullptr, true);
    // Keyboard input must not stay with a view that leaves. This has to happen before detaching,
    // while the views are still linked; a first responder that is not a view is left alone.
    if (isFirstResponder() || (Responder::firstResponder() && dynamic_cast<View*>(Responder::firstResponder())
                                   && static_cast<View*>(Responder::firstResponder())->isDescendantOfView(this)))
        Responder::firstResponder()->resignFirstResponder();
    detachFromSuperview();
    if (oldWindow)
        notifyWindowChange(nullptr, false);
    didMoveToSuperview();
}

void View::bringSubviewToFront(View* view)
{
    // The last subview is the front one. The index is one too high once the view has left its old
    // place, which insertSubview() corrects.
    if (view && view->m_superview == this)
        insertSubview(RefPtr<View>(view), m_subviews.size());
}

void View::sendSubviewToBack(View* view)
{
    if (view && view->m_superview == this)
        insertSubview(RefPtr<View>(view), 0);
}

bool View::isDescendantOfView(const View* view) const
{
    // A view counts as its own descendant; a null view gives false.
    for (const View* v = this; v; v = v->m_superview) {
        if (v == view)
            return true;
    }
    return false;
}

View* View::viewWithTag(int tag)
{
    // Searches depth first, this view before its subviews, so the first match in that order wins
    // when tags repeat.
    if (m_tag == tag)
        return this;
    for (auto& sub : m_subviews) {
        if (View* found = sub->viewWithTag(tag))
            return found;
    }
    return nullptr;
}

void View::setNeedsLayout()
{
    m_needsLayout = true;
    m_layer->setNeedsDisplay();
}

void View::layoutIfNeeded()
{
    RefPtr<View> keep(this);
    if (m_needsLayout) {
        // Cleared before the call, so a request made during layoutSubviews() survives for the next
        // pass. Resizing a subview there makes such a request through geometryChanged().
        m_needsLayout = false;
        layoutSubviews();
    }
    // Subviews come after their parent, which may just have resized them, and are visited even
    // when this view needed no layout.
    std::vector<RefPtr<View>> children = m_subviews;
    for (auto& child : children)
        child->layoutIfNeeded();
}

void View::sizeToFit()
{
    Size fit = sizeThatFits(bounds().size());
    Rect f = frame();
    // The top left corner stays in place and only the size changes.
    setFrame(Rect(f.topLeft(), fit));
}

void View::resizeSubviews(Size oldSize)
{
    if (!m_autoresizesSubviews)
        return;
    // Resizing can run overridden code that changes m_subviews, so the loop uses a copy.
    std::vector<RefPtr<View>> children = m_subviews;
    for (auto& child : children)
        child->autoresize(oldSize, bounds().size());
}

namespace {

// Splits a change of the superview's extent over the flexible parts of one axis.
void resizeAxis(double delta, bool flexLow, bool flexSize, bool flexHigh, double low, double size, double high,
                double& newLow, double& newSize)
{
    // Each flexible part takes a share in proportion to its present extent. With delta 100, low 50
    // and size 200 both flexible and high fixed, low grows by 20 to 70 and size by 80 to 280.
    double flexible = (flexLow ? low : 0) + (flexSize ? size : 0) + (flexHigh ? high : 0);
    int parts = int(flexLow) + int(flexSize) + int(flexHigh);
    newLow = low;
    newSize = size;
    // With nothing flexible, position and size stay, and the far margin takes the whole change.
    if (parts == 0)
        return;
    auto share = [&](bool flex, double value) {
        if (!flex)
            return 0.0;
        // Flexible parts without any extent have no proportion to go by and share equally: two
        // zero margins get 50 each of a delta of 100.
        return flexible > 0 ? delta * value / flexible : delta / parts;
    };
    newLow = low + share(flexLow, low);
    newSize = std::max(0.0, size + share(flexSize, size));
}

} // namespace

void View::autoresize(Size oldSuper, Size newSuper)
{
    if (m_autoresizing == AutoresizingNone || oldSuper == newSuper)
        return;
    Rect f = frame();
    double x, w, y, h;
    // The far margin is what the old superview left beyond the frame: a width of 320 and a right
    // edge at 300 give 20.
    resizeAxis(newSuper.width() - oldSuper.width(), m_autoresizing & AutoresizingFlexibleLeftMargin,
               m_autoresizing & AutoresizingFlexibleWidth, m_autoresizing & AutoresizingFlexibleRightMargin, f.x(),
               f.width(), oldSuper.width() - f.right(), x, w);
    resizeAxis(newSuper.height() - oldSuper.height(), m_autoresizing & AutoresizingFlexibleTopMargin,
               m_autoresizing & AutoresizingFlexibleHeight, m_autoresizing & AutoresizingFlexibleBottomMargin, f.y(),
               f.height(), oldSuper.height() - f.bottom(), y, h);
    // Passes through setFrame(), so the view's own subviews are resized in turn and an open
    // animation block records the change.
    setFrame(Rect(x, y, w, h));
}

Point View::convertPointToView(Point point, const View* view) const
{
    // A null view stands for window coordinates, as Touch uses it.
    return m_layer->transformToLayer(view ? view->layer() : nullptr).map(point);
}

Point View::convertPointFromView(Point point, const View* view) const
{
    // There is no view to ask for window coordinates, so this view's own mapping is inverted;
    // otherwise the other view converts towards this one.
    if (!view)
        return m_layer->transformToLayer(nullptr).inverted().map(point);
    return view->convertPointToView(point, this);
}

Rect View::convertRectToView(const Rect& rect, const View* view) const
{
    return m_layer->transformToLayer(view ? view->layer() : nullptr).mapRect(rect);
}

Rect View::convertRectFromView(const Rect& rect, const View* view) const
{
    if (!view)
        return m_layer->transformToLayer(nullptr).inverted().mapRect(rect);
    return view->convertRectToView(rect, this);
}

bool View::pointInside(Point point, Event*) const
{
    Rect b = bounds();
    // The right and bottom edges lie outside, so two views side by side never both claim a point:
    // with x from 0 to 100, 0 is inside and 100 is not.
    return point.x() >= b.left() && point.x() < b.right() && point.y() >= b.top() && point.y() < b.bottom();
}

View* View::hitTest(Point point, Event* event)
{
    // This rules out the whole subtree, not just this view.
    if (isHidden() || !m_userInteraction || alpha() < 0.01)
        return nullptr;
    // Tested before the subviews, so the parts of a subview that stick out of this view receive no
    // touches.
    if (!pointInside(point, event))
        return nullptr;
    // The last subview is in front and is asked first. The inverse transform gives the point in
    // the child's own coordinates, also when it is rotated or scaled.
    for (auto it = m_subviews.rbegin(); it != m_subviews.rend(); ++it) {
        View* child = it->get();
        Point local = child->layer()->transformToSuperlayer().inverted().map(point);
        if (View* hit = child->hitTest(local, event))
            return hit;
    }
    return this;
}

void View::addGestureRecognizer(std::shared_ptr<GestureRecognizer> recognizer)
{
    if (!recognizer)
        return;
    // A recogniser belongs to one view at a time; the parameter keeps it alive while the old view
    // lets go of it.
    if (View* old = recognizer->view(); old && old != this)
        old->removeGestureRecognizer(recognizer.get());
    if (std::find(m_recognizers.begin(), m_recognizers.end(), recognizer) != m_recognizers.end())
        return;
    recognizer->attachToView(this);
    m_recognizers.push_back(std::move(recognizer));
}

void View::removeGestureRecognizer(GestureRecognizer* recognizer)
{
    // An unknown recogniser is ignored. A known one is detached before the erase, which may
    // destroy it.
    auto it = std::find_if(m_recognizers.begin(), m_recognizers.end(),
                           [&](auto& r) { return r.get() == recognizer; });
    if (it == m_recognizers.end())
        return;
    (*it)->attachToView(nullptr);
    m_recognizers.erase(it);
}

Responder* View::nextResponder() const
{
    // A view with a controller passes events to it instead of directly to the superview.
    if (m_viewController)
        return m_viewController;
    return m_superview;
}

void View::drawLayer(Layer& layer, GraphicsContext& context)
{
    // The layer calls this as its delegate; drawRect() gets the full bounds.
    drawRect(context, layer.bounds());
}

// These calls forward to ViewAnimation, whose state is shared by all views: a block opened here
// records the setters of any view until it is committed.
void View::beginAnimations(const QString& name, void* context) { ViewAnimation::begin(name, context); }
void View::setAnimationDuration(double seconds) { ViewAnimation::setDuration(seconds); }
void View::setAnimationDelay(double seconds) { ViewAnimation::setDelay(seconds); }
void View::setAnimationCurve(AnimationCurve curve) { ViewAnimation::setCurve(curve); }
void View::setAnimationWillStart(AnimationWillStart callback) { ViewAnimation::setWillStart(std::move(callback)); }
void View::setAnimationDidStop(AnimationDidStop callback) { ViewAnimation::setDidStop(std::move(callback)); }
void View::commitAnimations() { ViewAnimation::commit(); }
bool View::areAnimationsEnabled() { return ViewAnimation::enabled(); }
void View::setAnimationsEnabled(bool enabled) { ViewAnimation::setEnabled(enabled); }

void View::animate(double duration, const std::function<void()>& changes, std::function<void(bool)> completion)
{
    ViewAnimation::begin(QString(), nullptr);
    ViewAnimation::setDuration(duration);
    // The completion needs only the finished flag; the block's name and context are dropped.
    if (completion)
        ViewAnimation::setDidStop([completion](const QString&, bool finished, void*) { completion(finished); });
    // Runs at once, between begin and commit, so that the setters it calls are recorded in this
    // block.
    if (changes)
        changes();
    ViewAnimation::commit();
}

} // namespace ui
