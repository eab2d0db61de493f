// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/Layer.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <set>

#include "platform/core/Clock.h"
#include "platform/ui/GraphicsContext.h"

namespace ui {

namespace {

// Starts at 1, because the presenter uses 0 for a picture not yet shown. Atomic, since
// setContents() may raise it from other threads.
std::atomic<uint64_t> s_changes { 1 };
std::atomic<int> s_running { 0 };

// The layers with running animations (main thread).
std::set<Layer*>& animatingLayers()
{
    // Plain pointers that keep no layer alive: a layer is listed while its m_animations isn't
    // empty.
    static std::set<Layer*> layers;
    return layers;
}

// Turns the elapsed share of the time into the share of the way covered. At t = 0.5 EaseIn gives
// 0.25 and EaseOut 0.75; EaseInOut at 0.25 gives 0.15625, slow at both ends.
double eased(AnimationCurve curve, double t)
{
    t = std::clamp(t, 0.0, 1.0);
    switch (curve) {
    case AnimationCurve::Linear: return t;
    case AnimationCurve::EaseIn: return t * t;
    case AnimationCurve::EaseOut: return t * (2 - t);
    case AnimationCurve::EaseInOut: break;
    }
    return t * t * (3 - 2 * t);
}

double mix(double a, double b, double t) { return a + (b - a) * t; }

// Blends number by number, so a transform is mixed by its six entries and not by angle and scale.
LayerAnimation::Value interpolate(const LayerAnimation::Value& from, const LayerAnimation::Value& to, double t)
{
    // Values of different types can't be blended, so from is held until the end; past this line
    // std::get can rely on both having the same type.
    if (from.index() != to.index())
        return t < 1 ? from : to;
    if (auto a = std::get_if<double>(&from))
        return mix(*a, std::get<double>(to), t);
    if (auto a = std::get_if<Point>(&from)) {
        const Point& b = std::get<Point>(to);
        return Point(mix(a->x(), b.x(), t), mix(a->y(), b.y(), t));
    }
    if (auto a = std::get_if<Rect>(&from)) {
        const Rect& b = std::get<Rect>(to);
        return Rect(mix(a->x(), b.x(), t), mix(a->y(), b.y(), t), mix(a->width(), b.width(), t),
                    mix(a->height(), b.height(), t));
    }
    if (auto a = std::get_if<AffineTransform>(&from)) {
        const AffineTransform& b = std::get<AffineTransform>(to);
        return AffineTransform(mix(a->m11(), b.m11(), t), mix(a->m12(), b.m12(), t), mix(a->m21(), b.m21(), t),
                               mix(a->m22(), b.m22(), t), mix(a->dx(), b.dx(), t), mix(a->dy(), b.dy(), t));
    }
    const Color& a = std::get<Color>(from);
    const Color& b = std::get<Color>(to);
    return Color::fromRgbF(mix(a.redF(), b.redF(), t), mix(a.greenF(), b.greenF(), t),
                           mix(a.blueF(), b.blueF(), t), mix(a.alphaF(), b.alphaF(), t));
}

// Gives the value to show now: the model when nothing runs, otherwise the blend at this moment.
// With a start at 10 s and a duration of 0.25 s, the clock at 10.125 s gives t = 0.5; before the
// start t is held at 0, which shows from.
template<typename T>
T presentation(const LayerAnimation* animation, const T& model)
{
    if (!animation)
        return model;
    double now = platform::Clock::monotonic();
    double t = animation->duration > 0 ? (now - animation->beginTime) / animation->duration : 1.0;
    // The model already holds the final value, so the picture stays put between the end of the
    // span and the timer that removes the animation.
    if (t >= 1)
        return model;
    LayerAnimation::Value v = interpolate(animation->from, animation->to, eased(animation->curve, std::max(0.0, t)));
    if (auto p = std::get_if<T>(&v))
        return *p;
    return model;
}

} // namespace

// Content of 50 by 50 in bounds of 200 by 100 has the ratios 4 and 2: fit takes 2 and gives 100 by
// 100 with 50 free on either side, fill takes 4 and gives 200 by 200, reaching 50 beyond top and
// bottom. The modes without scaling start centred and then move to an edge or corner. An empty
// content size gets the whole bounds and stays out of the divisions.
Rect contentRect(ContentMode mode, const Rect& b, Size c)
{
    if (c.isEmpty())
        return b;
    switch (mode) {
    case ContentMode::ScaleToFill:
    case ContentMode::Redraw:
        return b;
    case ContentMode::ScaleAspectFit:
    case ContentMode::ScaleAspectFill: {
        double sx = b.width() / c.width(), sy = b.height() / c.height();
        double s = mode == ContentMode::ScaleAspectFit ? std::min(sx, sy) : std::max(sx, sy);
        Size size(c.width() * s, c.height() * s);
        return Rect(b.center().x() - size.width() / 2, b.center().y() - size.height() / 2, size.width(), size.height());
    }
    default:
        break;
    }
    double x = b.center().x() - c.width() / 2, y = b.center().y() - c.height() / 2;
    switch (mode) {
    case ContentMode::Top: y = b.top(); break;
    case ContentMode::Bottom: y = b.bottom() - c.height(); break;
    case ContentMode::Left: x = b.left(); break;
    case ContentMode::Right: x = b.right() - c.width(); break;
    case ContentMode::TopLeft: x = b.left(); y = b.top(); break;
    case ContentMode::TopRight: x = b.right() - c.width(); y = b.top(); break;
    case ContentMode::BottomLeft: x = b.left(); y = b.bottom() - c.height(); break;
    case ContentMode::BottomRight: x = b.right() - c.width(); y = b.bottom() - c.height(); break;
    default: break;
    }
    return Rect(Point(x, y), c);
}

LayerAnimation LayerAnimation::opacity(double from, double to, double duration)
{
    LayerAnimation a;
    a.property = Property::Opacity;
    a.from = from;
    a.to = to;
    a.duration = duration;
    a.curve = AnimationCurve::Linear;
    return a;
}

Layer::Layer() = default;

Layer::~Layer()
{
    // Only layers with animations are listed; others may end on any thread.
    if (!m_animations.empty())
        animatingLayers().erase(this);
    // Others may still hold a sublayer, which would otherwise point to a destroyed parent.
    for (auto& sub : m_sublayers)
        sub->m_superlayer = nullptr;
    for (auto& [key, running] : m_animations) {
        platform::RunLoop::main().cancelTimer(running.timer);
        s_running.fetch_sub(1);
    }
}

void Layer::changed() { s_changes.fetch_add(1, std::memory_order_relaxed); }
uint64_t Layer::changeCount() { return s_changes.load(std::memory_order_relaxed); }
bool Layer::animationsRunning() { return s_running.load() > 0; }

// Works on copies held by strong references, because stop callbacks may add or remove animations
// and layers. The next pass takes up what the callbacks started.
int Layer::finishAllAnimations()
{
    int finished = 0;
    // Bounded: a stop callback that always starts another must not hold us.
    for (int pass = 0; pass < 16 && !animatingLayers().empty(); ++pass) {
        const std::vector<RefPtr<Layer>> layers(animatingLayers().begin(), animatingLayers().end());
        for (const RefPtr<Layer>& layer : layers) {
            for (const QString& key : layer->animationKeys()) {
                auto it = layer->m_animations.find(key);
                if (it == layer->m_animations.end())
                    continue;
                // stopAnimation() takes finished = true to mean that the timer is done with, so it
                // has to be cancelled here.
                platform::RunLoop::main().cancelTimer(it->second.timer);
                layer->stopAnimation(key, true);
                ++finished;
            }
        }
    }
    return finished;
}

void Layer::setBounds(const Rect& bounds) { m_bounds = bounds; changed(); }
void Layer::setPosition(Point position) { m_position = position; changed(); }
void Layer::setAnchorPoint(Point anchor) { m_anchor = anchor; changed(); }
void Layer::setTransform(const AffineTransform& t) { m_transform = t; changed(); }
void Layer::setOpacity(double opacity) { m_opacity = std::clamp(opacity, 0.0, 1.0); changed(); }
void Layer::setHidden(bool hidden) { m_hidden = hidden; changed(); }
void Layer::setBackgroundColor(const Color& color) { m_background = color; changed(); }
void Layer::setMasksToBounds(bool masks) { m_masksToBounds = masks; changed(); }
void Layer::setContentsGravity(ContentMode gravity) { m_gravity = gravity; changed(); }
void Layer::setNeedsDisplay() { changed(); }

Rect Layer::frame() const
{
    return placement(m_position, m_bounds, m_transform).mapRect(m_bounds);
}

// Sets size and position, and keeps the bounds origin and the transform. With the anchor at (0.5,
// 0.5), a frame of 100 by 50 at (10, 20) gives the position (60, 45). frame() is sure to return
// the same rectangle only while the transform is the identity.
void Layer::setFrame(const Rect& frame)
{
    Rect normal = frame.normalized();
    m_bounds.setSize(normal.size());
    m_position = Point(normal.x() + m_anchor.x() * normal.width(), normal.y() + m_anchor.y() * normal.height());
    changed();
}

RefPtr<Image> Layer::contents() const
{
    std::lock_guard<std::mutex> lock(m_contentsMutex);
    return m_contents;
}

void Layer::setContents(RefPtr<Image> image)
{
    // Holds the replaced image until the lock is released, so that freeing it doesn't keep another
    // thread waiting in contents().
    RefPtr<Image> old;
    {
        std::lock_guard<std::mutex> lock(m_contentsMutex);
        old = std::move(m_contents);
        m_contents = std::move(image);
    }
    changed();
}

void Layer::drawInContext(GraphicsContext& context)
{
    if (m_delegate)
        m_delegate->drawLayer(*this, context);
}

void Layer::addSublayer(RefPtr<Layer> layer)
{
    insertSublayer(std::move(layer), m_sublayers.size());
}

// Also moves a layer that is in a tree already. The index counts places before the move: with A,
// B, C, putting A at 2 removes it first, lowers the index to 1 and gives B, A, C. An index past
// the end means on top.
void Layer::insertSublayer(RefPtr<Layer> layer, size_t index)
{
    if (!layer || layer.get() == this)
        return;
    RefPtr<Layer> keep = layer;
    if (layer->m_superlayer == this) {
        auto it = std::find(m_sublayers.begin(), m_sublayers.end(), layer);
        size_t old = size_t(it - m_sublayers.begin());
        m_sublayers.erase(it);
        if (index > old)
            --index;
    } else {
        layer->removeFromSuperlayer();
    }
    index = std::min(index, m_sublayers.size());
    m_sublayers.insert(m_sublayers.begin() + ptrdiff_t(index), layer);
    layer->m_superlayer = this;
    changed();
}

void Layer::insertSublayerAbove(RefPtr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    // An unknown sibling puts the layer on top; insertSublayerBelow() puts it at the bottom
    // instead.
    size_t at = it == m_sublayers.end() ? m_sublayers.size() : size_t(it - m_sublayers.begin()) + 1;
    insertSublayer(std::move(layer), at);
}

void Layer::insertSublayerBelow(RefPtr<Layer> layer, const Layer* sibling)
{
    auto it = std::find_if(m_sublayers.begin(), m_sublayers.end(), [&](auto& l) { return l.get() == sibling; });
    size_t at = it == m_sublayers.end() ? 0 : size_t(it - m_sublayers.begin());
    insertSublayer(std::move(layer), at);
}

void Layer::removeFromSuperlayer()
{
    Layer* parent = m_superlayer;
    if (!parent)
        return;
    RefPtr<Layer> keep(this); // the superlayer may hold the last reference
    m_superlayer = nullptr;
    auto& list = parent->m_sublayers;
    list.erase(std::remove_if(list.begin(), list.end(), [&](auto& l) { return l.get() == this; }), list.end());
    changed();
}

// The left factor applies first: the anchor point goes to the origin, t works about it, and the
// result goes to position. With bounds of 100 by 50 at (0, 0), a centred anchor, no transform and
// position (200, 100), the corner (0, 0) lands on (150, 75).
AffineTransform Layer::placement(Point position, const Rect& bounds, const AffineTransform& t) const
{
    double ax = bounds.x() + m_anchor.x() * bounds.width();
    double ay = bounds.y() + m_anchor.y() * bounds.height();
    return AffineTransform::fromTranslate(-ax, -ay) * t * AffineTransform::fromTranslate(position.x(), position.y());
}

AffineTransform Layer::transformToSuperlayer() const
{
    return placement(m_position, m_bounds, m_transform);
}

// Climbs to the root, then goes down to the other layer by the inverse of its way up. The root's
// own placement is left out on both ways, so they meet in its bounds coordinates.
AffineTransform Layer::transformToLayer(const Layer* other) const
{
    AffineTransform up;
    for (const Layer* l = this; l && l->m_superlayer; l = l->m_superlayer)
        up = up * l->transformToSuperlayer();
    if (!other)
        return up;
    return up * other->transformToLayer(nullptr).inverted();
}

void Layer::addAnimation(const LayerAnimation& animation, const QString& key)
{
    // Has to come before the emplace below, which wouldn't replace an entry under the same key.
    stopAnimation(key, false);
    Running running { animation, 0 };
    double now = platform::Clock::monotonic();
    if (running.animation.beginTime <= 0)
        running.animation.beginTime = now;
    // A start 0.1 s ahead and a duration of 0.25 s put the timer 0.35 s from now; a span already
    // over gives a delay of 0.
    double end = running.animation.beginTime + std::max(0.0, running.animation.duration);
    RefPtr<Layer> self(this);
    running.timer = platform::RunLoop::main().addOneShot(std::max(0.0, end - now), [self, key] {
        self->stopAnimation(key, true);
    });
    m_animations.emplace(key, std::move(running));
    animatingLayers().insert(this);
    s_running.fetch_add(1);
    changed();
}

void Layer::stopAnimation(const QString& key, bool finished)
{
    auto it = m_animations.find(key);
    if (it == m_animations.end())
        return;
    // The entry is taken out and counted down before didStop runs, so the callback finds the key
    // free and may add a new animation under it. key may be the map's own key, as in
    // removeAllAnimations(), and mustn't be used after the erase.
    Running running = std::move(it->second);
    m_animations.erase(it);
    if (m_animations.empty())
        animatingLayers().erase(this);
    s_running.fetch_sub(1);
    if (!finished)
        platform::RunLoop::main().cancelTimer(running.timer);
    changed();
    if (running.animation.didStop)
        running.animation.didStop(finished);
}

void Layer::removeAnimation(const QString& key) { stopAnimation(key, false); }

void Layer::removeAllAnimations()
{
    // Takes the first entry each time, since stopAnimation() erases it and its callback may change
    // the map.
    while (!m_animations.empty())
        stopAnimation(m_animations.begin()->first, false);
}

bool Layer::hasAnimation(const QString& key) const { return m_animations.count(key) != 0; }

std::vector<QString> Layer::animationKeys() const
{
    std::vector<QString> keys;
    for (auto& [key, running] : m_animations)
        keys.push_back(key);
    return keys;
}

// When several animations drive one property, the last in key order counts, not the last added.
// The pointer is good until that animation stops.
const LayerAnimation* Layer::runningAnimation(LayerAnimation::Property property) const
{
    const LayerAnimation* found = nullptr;
    for (auto& [key, running] : m_animations) {
        if (running.animation.property == property)
            found = &running.animation;
    }
    return found;
}

double Layer::presentationOpacity() const
{
    return presentation(runningAnimation(LayerAnimation::Property::Opacity), m_opacity);
}
Point Layer::presentationPosition() const
{
    return presentation(runningAnimation(LayerAnimation::Property::Position), m_position);
}
Rect Layer::presentationBounds() const
{
    return presentation(runningAnimation(LayerAnimation::Property::Bounds), m_bounds);
}
AffineTransform Layer::presentationTransform() const
{
    return presentation(runningAnimation(LayerAnimation::Property::Transform), m_transform);
}
Color Layer::presentationBackgroundColor() const
{
    return presentation(runningAnimation(LayerAnimation::Property::BackgroundColor), m_background);
}

void Layer::renderInContext(GraphicsContext& context)
{
    context.saveGState();
    Rect b = presentationBounds();
    context.translateCTM(-b.x(), -b.y());
    renderContent(context, 1.0);
    context.restoreGState();
}

// A hidden or fully transparent layer skips its whole subtree. Opacity multiplies on the way down:
// 0.5 inside 0.5 draws at 0.25.
void Layer::renderAsSublayer(GraphicsContext& context, double parentOpacity)
{
    if (m_hidden)
        return;
    double opacity = parentOpacity * presentationOpacity();
    if (opacity <= 0.0)
        return;
    context.saveGState();
    context.concatCTM(placement(presentationPosition(), presentationBounds(), presentationTransform()));
    renderContent(context, opacity);
    context.restoreGState();
}

// Relies on the caller to save and restore the graphics state: the clip set here has to reach the
// image, the delegate's drawing and the sublayers, yet not the siblings.
void Layer::renderContent(GraphicsContext& context, double opacity)
{
    const Rect b = presentationBounds();
    context.setAlpha(opacity);
    Color background = presentationBackgroundColor();
    if (background.alpha() > 0) {
        context.setFillColor(background);
        context.fillRect(b);
    }
    if (m_masksToBounds)
        context.clipToRect(b);
    if (RefPtr<Image> image = contents())
        context.drawImage(contentRect(m_gravity, b, image->size()), *image);
    // State that the delegate leaves behind must not reach the sublayers.
    context.saveGState();
    drawInContext(context);
    context.restoreGState();
    // Children copy the list: drawing must not be disturbed by a delegate that edits the tree.
    std::vector<RefPtr<Layer>> children = m_sublayers;
    for (auto& child : children)
        child->renderAsSublayer(context, opacity);
}

namespace {
// Per thread, so nesting on one thread doesn't count on another; a commit without a begin leaves
// it at 0.
thread_local int t_transactionDepth = 0;
}

void Transaction::begin() { ++t_transactionDepth; }
void Transaction::commit()
{
    if (t_transactionDepth > 0)
        --t_transactionDepth;
}
// Setters change the model at once and start no animation, so there is none to turn off or to
// time.
void Transaction::setDisableActions(bool) { }
void Transaction::setAnimationDuration(double) { }

} // namespace ui
