#pragma once
#include "platform/ui/View.h"

// The page-thumbnails switcher as the root controller sees it: a view over
// the whole root view that follows size changes. The switcher's own folder
// derives from it and registers its maker with the root controller.
class SwitcherView : public ui::View {
public:
    using ui::View::View;
    virtual void sizeChanged() { }
};
