#pragma once
#include "platform/ui/View.h"

// The root of the browser's views. Every new layout tells the Rezud
// controller that the size may have changed.
class VqRootView : public ui::View {
public:
    using ui::View::View;
    void layoutSubviews() override;
};
