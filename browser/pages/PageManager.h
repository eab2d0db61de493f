#pragma once
#include <QString>
#include <QByteArray>
#include <functional>
#include <optional>
#include <vector>

#include "browser/pages/IWebViewAgent.h"
#include "platform/core/Lifetime.h"

// The open pages: at most 15 agents in tab order, one active and visible.
// Adds, activates (with a push animation), moves and closes pages, opens the
// start page, picks each new page's engine and restores the last run's
// pages from their visit files.
class PageManager {
public:
    static constexpr int kMaxPages = 15;
    static constexpr const char* kHomePage = "ext:lp:lp_navi";

    explicit PageManager(ui::View* parentView);
    ~PageManager();

    // The process-wide page manager (the "PageManager" controller's), or null.
    static PageManager* current();
    static void setCurrent(PageManager* manager);

    // Makes the agent of a new page: view type 1 own engine, 0 system web
    // view. The agents register it at start-up.
    using AgentMaker = std::function<AgentPtr(int tag, int viewType)>;
    static AgentMaker& agentMaker();

    int pageCount() const { return static_cast<int>(m_viewList.size()); }
    int currentPageIndex() const;
    IWebViewAgent* currentPage() const { return m_activeAgent; }
    void setInfo_delegate(IThumbnailDelegate* delegate);
    IThumbnailDelegate* info_delegate() const;
    bool canClosePage() const;
    bool isRestoreLoading() const;
    bool restoreLastPages();
    void switchSmartReader(bool enable);
    void movePageToIndex(int to, int from);
    void setActivePage(int index, bool animated);
    void closeAllPages(bool removeVisitFiles);
    void closePage(int index);
    IWebViewAgent* addNewPageWithUrl(const QString& url, int atIndex, bool inBackground, int tag);
    void openUrl(const QString& url);
    void openHomePageInNewTab();
    void openHomePage();
    platform::RefPtr<ui::Image> getPageThumbnail(int index);
    WebProperty* getPageProperty(int index) const;
    IWebViewAgent* getPage(int index) const;
    int getPageIndex(const IWebViewAgent* agent) const;

    AgentPtr createWebViewAgent(int tag);
    int makeTag() const;
    bool findWebAgent(int tag) const;
    bool checkUrlIsSwitchView(const QString& url);

    // The limit alert last shown (tests look at it).
    ui::AlertView* limitAlert() const { return m_limitAlert.get(); }
    ui::View* parentView() const { return m_parentView; }

    // One visit file: five fields joined by CR LF. None for fewer fields or
    // a name that is no positive tag followed by ".link".
    struct VisitInfo {
        int tag = 0;
        QString url, title;
        int index = 0;
        bool active = false;
        QString name;
    };
    static std::optional<VisitInfo> parseVisitInfo(const QString& fileName, const QByteArray& bytes);

    // "<data root>/tmp/", created when missing: the visit files and thumbnails.
    static QString tmpDirectory();
    // The system web view's start page: the bundle's home.html as a file URL.
    static QString homePageUrl();
    static bool isHomePageUrl(const QString& url);

private:
    void setOrderIndex();
    bool setActiveAgent(IWebViewAgent* agent, bool animated);
    void setActivePageByIndex(int index, bool animated);
    void transitionPushToPage(ui::View* to, ui::View* from, bool forward, platform::RefPtr<ui::View> removeView);
    void broadcast(const QString& command, int index, WebProperty* property);
    void sendProgress(float progress);

    std::vector<AgentPtr> m_viewList;
    // Closed pages whose visit file is still to go: their tags are not given
    // again until then (the tab bar and the files know a page by its tag).
    std::vector<AgentPtr> m_closing;
    IWebViewAgent* m_activeAgent = nullptr;
    ui::View* m_parentView;
    ui::View* m_lastPushFromView = nullptr;
    IThumbnailDelegate* m_infoDelegate = nullptr;
    platform::RefPtr<ui::AlertView> m_limitAlert;
    platform::Lifetime m_lifetime;
};
