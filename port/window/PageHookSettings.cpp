#include "port/window/PageHookSettings.h"

#include <utility>

namespace {
PageHookSettingsListener& listener()
{
    static PageHookSettingsListener* registered = new PageHookSettingsListener;
    return *registered;
}
} // namespace

void setPageHookSettingsListener(PageHookSettingsListener call)
{
    listener() = std::move(call);
}

void notifyPageHookSettings(WebPageVq& page, const PageHookSettings& settings)
{
    if (listener())
        listener()(page, settings);
}
