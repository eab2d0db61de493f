/*
 * Answers the search bar's questions about engines and past searches from one SuperSearchModel
 * owned by the shared agent. Engine lookups go through engineAt(), whose null result marks an
 * index without an engine and is turned into a null string or icon.
 */
#include "browserdata/agents/SearchbarAgent.h"

#include "browserdata/search/SuperSearchModel.h"
#include "services/usdata/UsDataModel.h"
#include "services/usdata/UsDataService.h"

namespace {
SearchbarAgent* s_shared = nullptr;
ISearchSiteSource* s_source = nullptr;

QString orEmpty(const QString& text) { return text.isNull() ? QStringLiteral("") : text; }

// A source set by setSearchSiteSource wins over the service's model; the result is null when there
// is neither.
ISearchSiteSource* searchSiteSource()
{
    if (s_source)
        return s_source;
    UsDataService* service = UsDataService::instance();
    return service ? service->model() : nullptr;
}
} // namespace

platform::RefPtr<SearchbarAgent> SearchbarAgent::standardSearchbarAgent()
{
    if (!s_shared)
        s_shared = new SearchbarAgent;
    return platform::RefPtr<SearchbarAgent>(s_shared);
}

void SearchbarAgent::setSearchSiteSource(ISearchSiteSource* source)
{
    s_source = source;
}

// The source is asked for once, here. A source set later does not reach an agent that already
// exists, so set it before the first standardSearchbarAgent() call.
SearchbarAgent::SearchbarAgent()
    : m_searchModel(std::make_unique<SuperSearchModel>(searchSiteSource()))
{
}

SearchbarAgent::~SearchbarAgent()
{
    if (s_shared == this)
        s_shared = nullptr;
}

int SearchbarAgent::engineCount() const
{
    return m_searchModel->engineCount();
}

QString SearchbarAgent::nameAtIndex(int index) const
{
    const SearchEngineData* engine = m_searchModel->engineAt(index);
    // Null and "" differ on purpose: null means no such engine, "" an engine without a name.
    return engine ? orEmpty(engine->name) : QString();
}

QString SearchbarAgent::hrefAtIndex(int index) const
{
    const SearchEngineData* engine = m_searchModel->engineAt(index);
    return engine ? orEmpty(engine->href) : QString();
}

platform::RefPtr<ui::Image> SearchbarAgent::iconAtIndex(int index) const
{
    const SearchEngineData* engine = m_searchModel->engineAt(index);
    if (!engine || engine->icon.isNull())
        return nullptr;
    return ui::Image::imageWithQImage(engine->icon);
}

int SearchbarAgent::searchHistoryCount() const
{
    return m_searchModel->historyCount();
}

QString SearchbarAgent::historyAtIndex(int index) const
{
    return orEmpty(m_searchModel->historyAt(index));
}

void SearchbarAgent::addHistory(const QString& text)
{
    m_searchModel->addHistory(text);
}

void SearchbarAgent::clear()
{
    m_searchModel->clearHistory();
}
