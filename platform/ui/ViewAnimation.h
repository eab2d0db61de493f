#pragma once
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/Layer.h"

namespace ui {

// The named-animation blocks of View: while a block is open, property changes
// are recorded; commit turns them into layer animations on the clock and calls
// the block's will-start and did-stop callbacks. Blocks nest; the innermost
// collects the changes. Main thread only.
class ViewAnimation {
public:
    using WillStart = std::function<void(const QString& name, void* context)>;
    using DidStop = std::function<void(const QString& name, bool finished, void* context)>;

    static void begin(const QString& name, void* context);
    static void setDuration(double seconds);
    static void setDelay(double seconds);
    static void setCurve(AnimationCurve curve);
    static void setWillStart(WillStart callback);
    static void setDidStop(DidStop callback);
    static void commit();
    static bool enabled();
    static void setEnabled(bool enabled);

    // True while a block is open and animations are enabled: the caller then
    // records its change instead of showing it at once.
    static bool isRecording();
    static void record(Layer* layer, LayerAnimation::Property property, LayerAnimation::Value from,
                       LayerAnimation::Value to);
};

} // namespace ui
