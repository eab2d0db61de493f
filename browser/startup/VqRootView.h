#pragma once
#include "platform/ui/View.h"

// The root of the browser's views. A layout at a new size tells the Root
// controller. Layouts at the same size (a popover or a sheet added to the
// root) tell nothing: the size change dismisses the open menus.
class VqRootView : public ui::View {
public:
    using ui::View::View;
    void layoutSubviews() override;

private:
    ui::Size m_laidOutSize { -1, -1 };
};
