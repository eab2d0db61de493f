/*
 * Keeps one process-wide factory pointer in an atomic, so registering and reading it need no lock.
 */
#include "port/window/WebViewImageFactory.h"

#include <atomic>

namespace {
std::atomic<IWebViewImageFactory*> s_factory { nullptr };
}

IWebViewImageFactory* WebViewImageFactory::setFactory(IWebViewImageFactory* factory)
{
    return s_factory.exchange(factory);
}

IWebViewImageFactory* WebViewImageFactory::factory()
{
    return s_factory.load();
}
