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
    // Every window is built now; only the page of the wrapper handed out
    // first is initialised at once, so the first tab's load waits on the
    // engine thread for one page set-up, not for all. The others follow once
    // no page is loading, or when handed out.
    for (int i = 0; i < size; ++i)
        m_pool.push_back(new WebViewWrapper(WebViewWrapper::PageSetUp::Later));
    if (!m_pool.empty())
        m_pool.back()->setUpEngine();
    if (m_pool.size() > 1)
        platform::RunLoop::main().performAfter(this, "setUpPooledEngines", kRefillDelay, [this] { setUpPooledEngines(); });
}

void WebViewWrapperPool::setUpPooledEngines()
{
    if (anyViewLoading()) {
        platform::RunLoop::main().performAfter(this, "setUpPooledEngines", kRefillDelay, [this] { setUpPooledEngines(); });
        return;
    }
    // Newest first: the order they are handed out.
    for (auto it = m_pool.rbegin(); it != m_pool.rend(); ++it)
        (*it)->setUpEngine();
}

bool WebViewWrapperPool::anyViewLoading()
{
    for (VqWebView* view : VqWebView::webViewList())
        if (view->isLoading())
            return true;
    return false;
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
    wrapper->setUpEngine();
    // Built with the settings of its time: the tab gets today's.
    wrapper->updateSettings(WebViewWrapper::allSettingGroups());
    return wrapper;
}

void WebViewWrapperPool::notifyWebViewWrapperDeleted()
{
    if (anyViewLoading()) {
        platform::RunLoop::main().performAfter(this, "notifyWebViewWrapperDeleted", kRefillDelay,
                                               [this] { notifyWebViewWrapperDeleted(); });
        return;
    }
    platform::RunLoop::main().performAfter(this, "createWebViewWrapper", kRefillDelay, [this] { createWebViewWrapper(); });
}
