#pragma once
#include <deque>
#include <memory>

class WebViewWrapper;

// Wrappers built ahead of need, each with its engine window and page: a new
// tab takes the newest one; a closed tab is replaced one second after no page
// is loading any more. At start only the newest wrapper's page is initialised
// at once; the others a second after no page is loading, or when handed out.
// Main thread only.
class WebViewWrapperPool {
public:
    static constexpr int defaultSize = 15;

    // The pool, made with `size` wrappers on first use.
    static WebViewWrapperPool& instance(int size = defaultSize);
    static bool exists();
    // Deletes the pooled wrappers and the pool (tests, shutdown).
    static void destroyInstance();

    void createWebViewWrapper();
    // Never empty-handed: builds one first when the pool is empty. The caller owns it.
    WebViewWrapper* getWebViewWrapper();
    // A tab deleted its wrapper: schedules one refill.
    void notifyWebViewWrapperDeleted();

    int count() const { return int(m_pool.size()); }
    // The wrapper that getWebViewWrapper would hand out next (tests).
    WebViewWrapper* back() const { return m_pool.empty() ? nullptr : m_pool.back(); }

private:
    explicit WebViewWrapperPool(int size);
    // The pooled wrappers' pages, initialised once no page is loading.
    void setUpPooledEngines();
    static bool anyViewLoading();
    ~WebViewWrapperPool();
    std::deque<WebViewWrapper*> m_pool;
};
