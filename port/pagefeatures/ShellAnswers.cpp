/*
 * Carries the shell's decisions back to the page. Form calls go through one process-wide store
 * pointer and have no effect while none is set. An element request is a round trip:
 * postElementRequest remembers the element and posts a record, and answerElementRequest later
 * passes the reply to that element unless it was forgotten in between. The reader switch sets the
 * hook flags before bringing the reader into line.
 */
#include "port/pagefeatures/WindowPageFeatures.h"
#include "port/window/CWebView.h"
#include "port/pagefeatures/IReaderMode.h"

#include "foundation/base/AbsentPart.h"
#include "port/pagefeatures/IElementRequest.h"
#include "port/pagefeatures/IFormAutoFillStore.h"
#include "port/window/WindowCommands.h"

#include <atomic>

// What the shell answers the page features: the save-password offer, the
// clearing of form data, element requests and the reader switch.

namespace {
std::atomic<IFormAutoFillStore*> g_store { nullptr };
}

namespace FormAutoFillStore {

IFormAutoFillStore* get()
{
    IFormAutoFillStore* store = g_store.load();
    if (!store)
        noteAbsentPart("form store", "forms are neither filled in nor saved");
    return store;
}

// Returns the store that was set before, so the caller can put it back; null takes the store away.
IFormAutoFillStore* set(IFormAutoFillStore* store)
{
    return g_store.exchange(store);
}

} // namespace FormAutoFillStore

void WindowPageFeatures::setFormAutoFillOption(int answer)
{
    if (IFormAutoFillStore* store = FormAutoFillStore::get(); store && m_window.page())
        store->setFormAutoFillOption(m_window, answer);
}

void WindowPageFeatures::clearFormAutoFill()
{
    if (IFormAutoFillStore* store = FormAutoFillStore::get())
        store->clearAll(m_window);
}

void WindowPageFeatures::postElementRequest(IElementRequest* element, int kind, const QString& text)
{
    if (!m_window.page())
        return;
    m_awaitedElement = element;
    auto* record = new ElementRequestRecord { kind, text };
    // A posted record belongs to the receiver; when the post is refused it is still ours to free.
    if (!m_window.postCommand(wcmd::ElementRequest, record))
        delete record;
}

void WindowPageFeatures::forgetElementRequest(IElementRequest* element)
{
    // A newer request by another element must survive this call.
    if (m_awaitedElement == element)
        m_awaitedElement = nullptr;
}

void WindowPageFeatures::answerElementRequest(int type, int value)
{
    if (!m_awaitedElement || type < 1 || type > 4)
        return;
    IElementRequest* element = m_awaitedElement;
    // Cleared before the call, so a request the element posts while handling its answer is not
    // wiped.
    m_awaitedElement = nullptr;
    element->answerElementRequest(type, value);
}

void CWebView::setSmartReaderEnabled(bool on)
{
    if (!m_page)
        return;
    // The reader flag of the page's settings; the shown document follows it.
    m_pageHooks.smartReader = on;
    m_companionHooks.smartReader = on;
    IReaderMode* reader = IReaderMode::reader();
    if (reader && reader->isActive(*this) != on)
        reader->setActive(*this, on);
}

bool CWebView::isInSmartReader() const
{
    const IReaderMode* reader = IReaderMode::reader();
    return reader && reader->isActive(*this);
}
