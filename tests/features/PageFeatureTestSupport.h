#pragma once
#include "features/PageFeatureTags.h"
#include "features/elements/ElementHost.h"

namespace featurestest {

// The element host and the page features' tags, installed once per process
// as the browser's start installs them; call on the engine thread.
inline void installPageFeatureTagsOnce()
{
    static bool installed = false;
    if (installed)
        return;
    ElementHost::install();
    registerPageFeatureTags();
    installed = true;
}

} // namespace featurestest
