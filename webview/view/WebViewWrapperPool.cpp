#include "webview/view/WebViewWrapperPool.h"

#include "platform/core/RunLoop.h"
#include "webview/view/VqWebView.h"
#include "webview/view/WebViewWrapper.h"

namespace {
WebViewWrapperPool* g_pool = nullptr;
constexpr double kRefillDelay = 1.0;
}

WebViewWrapperPool& WebViewWrapperPool::instance(int size)
{
    if (!g_pool)
        g_pool = new WebViewWrapperPool(size);
    return *g_pool;
}

bool WebViewWrapperPool::exists()
{
    return g_pool != nullptr;
}

void WebViewWrapperPool::destroyInstance()
{
    delete g_pool;
    g_pool = nullptr;
}

WebViewWrapperPool::WebViewWrapperPool(int size)
{
    for (int i = 0; i < size; ++i)
        createWebViewWrapper();
}

WebViewWrapperPool::~WebViewWrapperPool()
{
    platform::RunLoop::main().cancelPerforms(this);
    for (WebViewWrapper* wrapper : m_pool)
        delete wrapper;
}

void WebViewWrapperPool::createWebViewWrapper()
{
    m_pool.push_back(new WebViewWrapper);
}

WebViewWrapper* WebViewWrapperPool::getWebViewWrapper()
{
    if (m_pool.empty())
        createWebViewWrapper();
    WebViewWrapper* wrapper = m_pool.back();
    m_pool.pop_back();
    // Built with the settings of its time: the tab gets today's.
    wrapper->updateSettings(WebViewWrapper::allSettingGroups());
    return wrapper;
}

void WebViewWrapperPool::notifyWebViewWrapperDeleted()
{
    for (VqWebView* view : VqWebView::webViewList()) {
        if (view->isLoading()) {
            platform::RunLoop::main().performAfter(this, "notifyWebViewWrapperDeleted", kRefillDelay,
                                                   [this] { notifyWebViewWrapperDeleted(); });
            return;
        }
    }
    platform::RunLoop::main().performAfter(this, "createWebViewWrapper", kRefillDelay, [this] { createWebViewWrapper(); });
}
