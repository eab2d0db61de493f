/*
 * Holds state that threads read and write without locking it themselves: atomics carry the single
 * values, and a mutex guards the string map.
 */
#include "foundation/thread/CoreThreadContext.h"

#include <algorithm>

CoreThreadContext& CoreThreadContext::instance()
{
    static CoreThreadContext* context = new CoreThreadContext; // never destroyed: threads use it to the end
    return *context;
}

void CoreThreadContext::setScrollingFlag(bool scrolling)
{
    if (scrolling)
        setFlags(ScrollingFlag);
    else
        clearFlags(ScrollingFlag);
}

void CoreThreadContext::setScreenSize(int width, int height)
{
    // One 64-bit store keeps a reader from seeing a new width with an old height; 320 by 480
    // becomes 0x00000140000001E0. The cast to uint32_t stops a negative height from spreading its
    // sign into the width half.
    m_screen.store((uint64_t(uint32_t(width)) << 32) | uint32_t(height));
}

std::pair<int, int> CoreThreadContext::screenSize() const
{
    uint64_t packed = m_screen.load();
    return { int32_t(uint32_t(packed >> 32)), int32_t(uint32_t(packed)) };
}

int CoreThreadContext::shorterScreenSide() const
{
    auto [width, height] = screenSize();
    return std::min(width, height);
}

void CoreThreadContext::setParameters(const std::map<QString, QString>& parameters)
{
    std::lock_guard<std::mutex> lock(m_parametersMutex);
    m_parameters = parameters;
}

QString CoreThreadContext::parameter(const QString& key) const
{
    std::lock_guard<std::mutex> lock(m_parametersMutex);
    auto it = m_parameters.find(key);
    return it == m_parameters.end() ? QString(QLatin1String("")) : it->second;
}

void createOnePixelContext(CoreThreadContext& context, int width, int height)
{
    auto* onePixel = new OnePixelContext;
    onePixel->create(width, height, nullptr);
    // The previous context is deleted at once, so a pointer fetched earlier must not be used after
    // this.
    delete context.m_onePixelContext.exchange(onePixel);
}
