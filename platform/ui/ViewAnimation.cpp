// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include "platform/ui/ViewAnimation.h"

#include "platform/core/Clock.h"

namespace ui {

namespace {

// One property change of one layer. The reference keeps the layer alive from recording until
// commit, even if its view goes away meanwhile.
struct Change {
    RefPtr<Layer> layer;
    LayerAnimation::Property property;
    LayerAnimation::Value from;
    LayerAnimation::Value to;
};

struct Block {
    QString name;
    void* context = nullptr;
    double duration = 0.2;
    double delay = 0;
    AnimationCurve curve = AnimationCurve::EaseInOut;
    ViewAnimation::WillStart willStart;
    ViewAnimation::DidStop didStop;
    std::vector<Change> changes;
};

// What a committed block waits for before its did-stop callback.
struct Pending {
    int remaining = 0;
    bool finished = true;
    QString name;
    void* context = nullptr;
    ViewAnimation::DidStop didStop;
};

std::vector<Block>& blocks()
{
    static std::vector<Block> open;
    return open;
}

// Read by isRecording but not by record or commit, so switching animations off inside an open
// block leaves its earlier changes to animate as usual.
bool s_enabled = true;

// The key depends on the property alone, so animations of the same property on one layer share a
// key, whichever block they come from.
QString keyFor(LayerAnimation::Property p)
{
    switch (p) {
    case LayerAnimation::Property::Opacity: return QStringLiteral("opacity");
    case LayerAnimation::Property::Position: return QStringLiteral("position");
    case LayerAnimation::Property::Bounds: return QStringLiteral("bounds");
    case LayerAnimation::Property::Transform: return QStringLiteral("transform");
    case LayerAnimation::Property::BackgroundColor: return QStringLiteral("backgroundColor");
    }
    return {};
}

} // namespace

void ViewAnimation::begin(const QString& name, void* context)
{
    Block block;
    block.name = name;
    block.context = context;
    blocks().push_back(std::move(block));
}

// The setters reach only the innermost open block and do nothing when none is open. Negative times
// become 0.
void ViewAnimation::setDuration(double seconds) { if (!blocks().empty()) blocks().back().duration = std::max(0.0, seconds); }
void ViewAnimation::setDelay(double seconds) { if (!blocks().empty()) blocks().back().delay = std::max(0.0, seconds); }
void ViewAnimation::setCurve(AnimationCurve curve) { if (!blocks().empty()) blocks().back().curve = curve; }
void ViewAnimation::setWillStart(WillStart callback) { if (!blocks().empty()) blocks().back().willStart = std::move(callback); }
void ViewAnimation::setDidStop(DidStop callback) { if (!blocks().empty()) blocks().back().didStop = std::move(callback); }
bool ViewAnimation::enabled() { return s_enabled; }
void ViewAnimation::setEnabled(bool enabled) { s_enabled = enabled; }
bool ViewAnimation::isRecording() { return s_enabled && !blocks().empty(); }

void ViewAnimation::record(Layer* layer, LayerAnimation::Property property, LayerAnimation::Value from,
                           LayerAnimation::Value to)
{
    if (blocks().empty() || !layer)
        return;
    auto& changes = blocks().back().changes;
    // Repeated changes to a property merge into one: opacity going 1 to 0.5 and then 0.5 to 0 is
    // kept as a single change from 1 to 0.
    for (auto& c : changes) {
        if (c.layer.get() == layer && c.property == property) {
            c.to = std::move(to); // the first "from" stays
            return;
        }
    }
    changes.push_back({ RefPtr<Layer>(layer), property, std::move(from), std::move(to) });
}

void ViewAnimation::commit()
{
    if (blocks().empty())
        return;
    // The block leaves the stack before its callbacks run, so a will-start that opens or commits
    // blocks of its own cannot touch this one.
    Block block = std::move(blocks().back());
    blocks().pop_back();

    auto& loop = platform::RunLoop::main();
    if (block.willStart) {
        auto willStart = block.willStart;
        QString name = block.name;
        void* context = block.context;
        if (block.delay > 0)
            loop.addOneShot(block.delay, [willStart, name, context] { willStart(name, context); });
        else
            willStart(name, context);
    }

    auto pending = std::make_shared<Pending>();
    pending->name = block.name;
    pending->context = block.context;
    pending->didStop = block.didStop;
    // One animation reporting false makes the whole block unfinished; the callback runs when the
    // last count is released.
    auto done = [pending](bool finished) {
        pending->finished = pending->finished && finished;
        if (--pending->remaining == 0 && pending->didStop)
            pending->didStop(pending->name, pending->finished, pending->context);
    };

    // One extra count for the block itself, so callbacks come after the whole
    // span even when nothing changed.
    pending->remaining = int(block.changes.size()) + 1;
    // Taken once, so the block's changes all start at the same moment.
    double begin = platform::Clock::monotonic() + block.delay;
    for (auto& change : block.changes) {
        LayerAnimation animation;
        animation.property = change.property;
        animation.from = change.from;
        animation.to = change.to;
        animation.beginTime = begin;
        animation.duration = block.duration;
        animation.curve = block.curve;
        animation.didStop = done;
        change.layer->addAnimation(animation, keyFor(change.property));
    }
    // Releases the extra count once delay and duration have passed. Three changes give a count of
    // 4: three released by the layers, one here. Passing true leaves the finished result to the
    // animations.
    loop.addOneShot(block.delay + block.duration, [done] { done(true); });
}

} // namespace ui
