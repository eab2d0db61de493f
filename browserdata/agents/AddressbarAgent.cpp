/*
 * Turns typed text into suggestions drawn from bookmarks and history, and keeps the latest result
 * for lookup by index. One agent is shared through a raw pointer that its destructor clears. Each
 * inputURL() call replaces both lists, so an index is good only until the next call.
 */
#include "browserdata/agents/AddressbarAgent.h"

#include "browserdata/agents/BookmarkAgent.h"
#include "browserdata/agents/FaviconLookup.h"
#include "browserdata/completion/SmartUriDataProvider.h"
#include "browserdata/completion/SmartUriModel.h"

namespace {
AddressbarAgent* s_shared = nullptr;
// Space reserved up front, not a limit on the number of suggestions.
constexpr size_t kCapacity = 20;
}

platform::RefPtr<AddressbarAgent> AddressbarAgent::standardAddressbarAgent()
{
    // The raw pointer does not keep the agent alive; once the last user lets go, the next call
    // makes a new one.
    if (!s_shared)
        s_shared = new AddressbarAgent;
    return platform::RefPtr<AddressbarAgent>(s_shared);
}

// Each member is built from the one before it, so the declaration order in the class matters.
// Destruction runs backwards, and the model goes before the provider it points to.
AddressbarAgent::AddressbarAgent()
    : m_history(SharedHistoryModel::acquire())
    , m_dataProvider(std::make_unique<SmartUriDataProvider>(BookmarkAgent::bookmarkManager(), m_history->model()))
    , m_addressModel(std::make_unique<SmartUriModel>(m_dataProvider.get()))
{
    m_urlArray.reserve(kCapacity);
    m_titleArray.reserve(kCapacity);
}

AddressbarAgent::~AddressbarAgent()
{
    if (s_shared == this)
        s_shared = nullptr;
}

void AddressbarAgent::inputURL(const QString& text)
{
    std::vector<SmartUriItem> result;
    m_addressModel->completeInputUrl(text, result);
    m_urlArray.clear();
    m_titleArray.clear();
    for (const SmartUriItem& item : result) {
        // Null text is stored as "", which lets callers tell a suggestion without a title from the
        // null string given for a bad index.
        m_titleArray.push_back(item.title.isNull() ? QStringLiteral("") : item.title);
        m_urlArray.push_back(item.url.isNull() ? QStringLiteral("") : item.url);
    }
}

QString AddressbarAgent::urlAtIndex(int index) const
{
    return index >= 0 && index < resultCount() ? m_urlArray[size_t(index)] : QString();
}

QString AddressbarAgent::titleAtIndex(int index) const
{
    return index >= 0 && index < resultCount() ? m_titleArray[size_t(index)] : QString();
}

platform::RefPtr<ui::Image> AddressbarAgent::iconAtIndex(int index) const
{
    if (index < 0 || index >= resultCount())
        return nullptr;
    // Looked up on each request rather than stored with the suggestion.
    return favoriteIconForUrl(m_urlArray[size_t(index)]);
}
