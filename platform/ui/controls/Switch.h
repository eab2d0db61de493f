#pragma once
#include "platform/ui/Control.h"

namespace ui {

// An on/off switch; a tap flips it and sends value-changed.
class Switch : public Control {
public:
    static constexpr Size DefaultSize { 94, 27 };

    explicit Switch(const Rect& frame = {});

    bool isOn() const { return m_on; }
    // In code: no value-changed event.
    void setOn(bool on, bool animated = false);

    void drawRect(GraphicsContext& context, const Rect& rect) override;

protected:
    void endTracking(Touch* touch, Event* event) override;

private:
    bool m_on = false;
};

} // namespace ui
