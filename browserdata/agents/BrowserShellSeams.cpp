/*
 * Connects the browser shell's interfaces to the data agents. A shell call arrives at one of five
 * static adapters, which forwards it to its agent or to the open pages. The history, completion
 * and search adapters fetch their agent at the first call and hold it until release(), while the
 * settings adapter asks for the shared agent on every call and the pages adapter looks up the
 * current page manager each time. Installing registers the adapters by address; removing
 * unregisters them and then drops the held agents.
 */
#include "browserdata/agents/BrowserShellSeams.h"
#include "browserdata/agents/SearchbarAgent.h"
#include "browser/data/ISearchEngines.h"

#include "browser/agents/VqWebViewAgent.h"
#include "browser/data/IAddressCompletion.h"
#include "browser/data/IHistoryRecorder.h"
#include "browser/data/ISettingAgent.h"
#include "browser/data/ServiceHooks.h"
#include "browser/pages/PageManager.h"
#include "browserdata/agents/AddressbarAgent.h"
#include "browserdata/agents/HistoryAgent.h"
#include "browserdata/settings/ISettingPages.h"
#include "browserdata/settings/SettingAgent.h"
#include "services/usdata/ServiceAgent.h"
#include "webview/view/VqWebView.h"

namespace {

class SettingSeam : public ISettingAgent {
public:
    // The leading :: reaches the free function; without it the method would call itself without
    // end.
    bool isFirstLaunch() override { return ::isFirstLaunch(); }
    bool boolForKey(const QString& key) override { return SettingAgent::standardSettingAgent()->boolForKey(key); }
    void setBoolForKey(bool value, const QString& key) override { SettingAgent::standardSettingAgent()->setBool(value, key); }
    int getOpenLinkType() override { return SettingAgent::standardSettingAgent()->getOpenLinkType(); }
};

// Keeps the history agent, and with it the shared model, for the process.
class HistorySeam : public IHistoryRecorder {
public:
    // Repacks the visit as the entry type the agent takes. The class type decides where it lands:
    // 1 goes to the read-mode list together with oldUrl, any other value to the ordinary visits,
    // where oldUrl is not used.
    void addHistory(const HistoryVisit& visit) override
    {
        if (!m_agent)
            m_agent = HistoryAgent::standardHistoryAgent();
        auto item = HistoryEntry::historyWithURL(visit.url, visit.title, visit.icon);
        item->setTag(unsigned(visit.tag));
        item->setOldUrl(visit.oldUrl);
        item->setClassType(visit.classType);
        m_agent->addHistory(*item);
    }

    void release() { m_agent = nullptr; }

private:
    platform::RefPtr<HistoryAgent> m_agent;
};

class CompletionSeam : public IAddressCompletion {
public:
    void inputURL(const QString& text) override { agent().inputURL(text); }
    int resultCount() const override { return agent().resultCount(); }
    QString urlAtIndex(int index) const override { return agent().urlAtIndex(index); }
    QString titleAtIndex(int index) const override { return agent().titleAtIndex(index); }
    void release() { m_agent = nullptr; }

private:
    // Const because the const lookups go through it, which is why m_agent is mutable: even
    // resultCount() may be the call that fetches the agent.
    AddressbarAgent& agent() const
    {
        if (!m_agent)
            m_agent = AddressbarAgent::standardAddressbarAgent();
        return *m_agent;
    }
    mutable platform::RefPtr<AddressbarAgent> m_agent;
};

class PagesSeam : public ISettingPages {
public:
    int pageCount() override
    {
        PageManager* pages = PageManager::current();
        // Without a page manager there are no pages, so a loop over the count ends at once.
        return pages ? pages->pageCount() : 0;
    }
    int viewTypeAt(int index) override
    {
        IWebViewAgent* page = agentAt(index);
        return page ? page->viewType() : 0;
    }
    void updateSettingsAt(int index, uint32_t changedGroups) override
    {
        // Settings reach only a page that is a VqWebViewAgent and has a view. A null page makes
        // the cast null too, so a missing manager needs no check of its own here.
        if (auto* page = dynamic_cast<VqWebViewAgent*>(agentAt(index))) {
            if (VqWebView* view = page->vqWebView())
                view->updateSettings(changedGroups);
        }
    }

private:
    static IWebViewAgent* agentAt(int index)
    {
        PageManager* pages = PageManager::current();
        return pages ? pages->getPage(index) : nullptr;
    }
};

// The search bar's engines and history: the shared search-engine agent.
class SearchSeam : public ISearchEngines {
public:
    int engineCount() override { return agent()->engineCount(); }
    QString nameAtIndex(int index) override { return agent()->nameAtIndex(index); }
    std::optional<QString> hrefAtIndex(int index) override
    {
        // The test is isNull and not isEmpty: an engine without an address answers "", which has
        // to stay a value and not turn into nullopt.
        const QString href = agent()->hrefAtIndex(index);
        if (href.isNull())
            return std::nullopt; // no engine at the index
        return href;
    }
    platform::RefPtr<ui::Image> iconAtIndex(int index) override { return agent()->iconAtIndex(index); }
    int searchHistoryCount() override { return agent()->searchHistoryCount(); }
    QString historyAtIndex(int index) override { return agent()->historyAtIndex(index); }
    void addHistory(const QString& text) override { agent()->addHistory(text); }
    void release() { m_agent = nullptr; }

private:
    SearchbarAgent* agent()
    {
        if (!m_agent)
            m_agent = SearchbarAgent::standardSearchbarAgent();
        return m_agent.get();
    }
    platform::RefPtr<SearchbarAgent> m_agent;
};

// Static storage keeps these addresses valid for as long as they are registered. Constructing them
// makes no agent, since each reference starts out null.
SettingSeam s_settings;
SearchSeam s_search;
HistorySeam s_history;
CompletionSeam s_completion;
PagesSeam s_pages;

} // namespace

void installBrowserShellSeams()
{
    ISettingAgent::setStandard(&s_settings);
    IHistoryRecorder::setStandard(&s_history);
    IAddressCompletion::setStandard(&s_completion);
    ISearchEngines::setStandard(&s_search);
    SettingAgent::setPages(&s_pages);
    // After each finished page load the agents ask for a resource update check.
    ServiceHooks::checkResUpdate() = [] { ServiceAgent::standardServiceAgent()->checkResUpdate(); };
}

// The pointers are taken away before the agents are released: a call through a seam that was still
// registered would fetch the agent again and keep it. The settings and pages adapters hold no
// reference, so they have nothing to release.
void removeBrowserShellSeams()
{
    ISettingAgent::setStandard(nullptr);
    IHistoryRecorder::setStandard(nullptr);
    IAddressCompletion::setStandard(nullptr);
    ISearchEngines::setStandard(nullptr);
    SettingAgent::setPages(nullptr);
    ServiceHooks::checkResUpdate() = nullptr;
    s_search.release();
    s_history.release();
    s_completion.release();
}
