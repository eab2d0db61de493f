/*
 * Answers the engine's request for a multiple-selections extension by calling one process-wide
 * maker function, and reports no support while none is registered.
 */
#include "engine/platform/PlatformPluginVq.h"
#include "engine/platform/SelectMethodFactory.h"

#include <atomic>

namespace {
std::atomic<SelectMethodFactory::Maker> s_maker { nullptr };
}

void SelectMethodFactory::setMaker(Maker maker)
{
    s_maker = maker;
}

QWebSelectMethod* SelectMethodFactory::make()
{
    // One load serves both the test and the call, so a maker cleared in between cannot lead to a
    // null call.
    const Maker maker = s_maker.load();
    return maker ? maker() : nullptr;
}

bool PlatformPluginVq::supportsExtension(Extension extension) const
{
    return extension == MultipleSelections && s_maker.load();
}

QObject* PlatformPluginVq::createExtension(Extension extension) const
{
    if (extension != MultipleSelections)
        return nullptr;
    return SelectMethodFactory::make();
}
