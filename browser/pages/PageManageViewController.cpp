/*
 * Carries out page commands that arrive as messages. handleMessage hashes the command text, finds
 * the hash in a table and calls the PageManager or the current page's agent. The constructor
 * builds the views and publishes the manager through PageManager::setCurrent; the launch command
 * later places the view under the bus's own view. The new-page tip goes through a replaceable
 * presenter and is offered until closeClick stores that it was closed.
 */
#include "browser/pages/PageManageViewController.h"

#include "browser/pages/PageAddress.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/UserDefaults.h"

#include <array>

namespace {

// A new command needs a value here, a row in kCommands, a case in handleMessage, and the count 19
// raised both in kCommands and in commandHashes. The order of values is free, since the switch
// reads the row's command field.
enum class Command {
    Launch, Restore, OpenUrl, OpenHomePage, Forward, Backward, AddNewPageGlobal, AddNewPage, ClosePage, SetActivePage,
    CloseAllPages, CloseAllButCurpage, CloseCurrentPage, Refresh, StopLoad, PageDown, PageUp, SwitchSmartReader, ShowNewPageTips,
};

struct CommandEntry {
    const char* text;
    Command command;
};

constexpr std::array<CommandEntry, 19> kCommands { {
    { "Global.launch", Command::Launch },
    { "PageManager.restoreLastPages", Command::Restore },
    { "PageManager.openUrl", Command::OpenUrl },
    { "Global.openHomePage", Command::OpenHomePage },
    { "PageManager.forward", Command::Forward },
    { "PageManager.backward", Command::Backward },
    { "Global.addNewPage", Command::AddNewPageGlobal },
    { "PageManager.addNewPage", Command::AddNewPage },
    { "PageManager.closePage", Command::ClosePage },
    { "PageManager.setActivePage", Command::SetActivePage },
    { "PageManager.closeAllPages", Command::CloseAllPages },
    { "PageManager.closeAllButCurpage", Command::CloseAllButCurpage },
    { "PageManager.closeCurrentPage", Command::CloseCurrentPage },
    { "PageManager.refresh", Command::Refresh },
    { "PageManager.stopLoad", Command::StopLoad },
    { "PageManager.PageDown", Command::PageDown },
    { "PageManager.PageUp", Command::PageUp },
    { "PageManager.switchSmartReader", Command::SwitchSmartReader },
    { "PageManager.ShowNewPageTips", Command::ShowNewPageTips },
} };

// The hashes of the command texts, computed once.
const std::array<int32_t, 19>& commandHashes()
{
    // hashes[i] belongs to kCommands[i]; handleMessage uses the same index for both. No two texts
    // may share a hash, because the first match wins and the text itself is not compared.
    static const std::array<int32_t, 19> hashes = [] {
        std::array<int32_t, 19> out {};
        for (size_t i = 0; i < kCommands.size(); ++i)
            out[i] = commandHash(QLatin1String(kCommands[i].text));
        return out;
    }();
    return hashes;
}

// Tries int, long long and bool in that order. The minimum value serves as a "not this type" mark,
// so a get that returns it moves on to the next type. A true bool gives 1 and a missing key 0, so
// a closePage message without "index" asks for page 0.
int intArg(const CommandMessage& m, const QString& key)
{
    if (m.has(key)) {
        if (m.get<int>(key, INT32_MIN) != INT32_MIN)
            return m.get<int>(key);
        if (m.get<long long>(key, LLONG_MIN) != LLONG_MIN)
            return static_cast<int>(m.get<long long>(key));
        if (m.get<bool>(key, false))
            return 1;
    }
    return 0;
}

// Accepts a flag sent as a bool or as a nonzero int; a missing key counts as false.
bool boolArg(const CommandMessage& m, const QString& key)
{
    return m.get<bool>(key, false) || m.get<int>(key, 0) != 0;
}

QString urlArg(const CommandMessage& m)
{
    return m.get<QString>(QStringLiteral("url"));
}

} // namespace

// The size here is provisional: launch() sets the frame again. PageManager gets a raw pointer to
// m_pageSuperView, which fills m_view and follows its size.
PageManageViewController::PageManageViewController()
    : m_view(platform::makeRef<ui::View>(ui::Rect(0, 0, 768, 1024)))
{
    m_pageSuperView = platform::makeRef<ui::View>(m_view->bounds());
    m_pageSuperView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_view->addSubview(m_pageSuperView);
    m_pageManager = std::make_unique<PageManager>(m_pageSuperView.get());
    PageManager::setCurrent(m_pageManager.get());
}

PageManageViewController::~PageManageViewController()
{
    // The manager goes before m_pageSuperView, since it was handed a raw pointer to that view.
    m_pageManager.reset();
    m_pageSuperView->removeFromSuperview();
    m_pageSuperView = nullptr;
    PageManager::setCurrent(nullptr);
}

void PageManageViewController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("PageManager"),
        [] { return platform::RefPtr<IVqController>(new PageManageViewController()); });
}

PageManageViewController::NewPageTipPresenter& PageManageViewController::newPageTipPresenter()
{
    static NewPageTipPresenter presenter;
    return presenter;
}

ui::Rect PageManageViewController::getPageViewRect() const
{
    GlobalController* bus = GlobalController::instance();
    // Without a bus the view's own frame stands in for the application frame, and the page is
    // treated as not full screen. A 768 by 1024 frame gives (0, 79, 768, 945), or its whole size
    // in full screen.
    const ui::Rect frame = bus ? AppChrome::appFrame() : m_view->frame();
    const double top = bus && AppChrome::isFullScreen() ? 0 : 79;
    return ui::Rect(0, top, frame.width(), frame.height() - top);
}

void PageManageViewController::launch()
{
    m_view->setFrame(getPageViewRect());
    m_view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight | ui::AutoresizingFlexibleBottomMargin);
    GlobalController* bus = GlobalController::instance();
    // With no bus or no bus view, the page view is sized but not attached here.
    if (bus && bus->theView())
        bus->theView()->addSubview(m_view);
}

void PageManageViewController::showNewCreateWindowTipIfNeed()
{
    if (ui::UserDefaults::standard().boolForKey(QStringLiteral("NewCreateWindowTipHasShown")))
        return;
    // Showing the tip does not mark it as shown; closeClick does. The callback holds a bare this
    // and must not run after the controller is destroyed.
    if (newPageTipPresenter())
        newPageTipPresenter()([this] { closeClick(); });
}

void PageManageViewController::closeClick()
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("NewCreateWindowTipHasShown"));
}

void PageManageViewController::handleMessage(const CommandMessage& message)
{
    if (!message.hasCommand())
        return;
    const int32_t hash = commandHash(message.command());
    const auto& hashes = commandHashes();
    size_t i = 0;
    while (i < hashes.size() && hashes[i] != hash)
        ++i;
    if (i == hashes.size())
        return;
    PageManager& pages = *m_pageManager;
    IWebViewAgent* active = pages.currentPage();
    switch (kCommands[i].command) {
    case Command::Launch:
        launch();
        break;
    case Command::Restore:
        pages.restoreLastPages();
        break;
    case Command::OpenUrl:
        pages.openUrl(urlArg(message));
        break;
    case Command::OpenHomePage:
        pages.openHomePage();
        break;
    case Command::Forward:
        if (active)
            active->goForward();
        break;
    case Command::Backward:
        if (active)
            active->goBack();
        break;
    case Command::AddNewPageGlobal:
        pages.openHomePageInNewTab();
        break;
    case Command::AddNewPage:
        pages.addNewPageWithUrl(urlArg(message), intArg(message, QStringLiteral("atIndex")), boolArg(message, QStringLiteral("inBackground")), 0);
        break;
    case Command::ClosePage:
        pages.closePage(intArg(message, QStringLiteral("index")));
        break;
    case Command::SetActivePage:
        pages.setActivePage(intArg(message, QStringLiteral("index")), boolArg(message, QStringLiteral("animation")));
        break;
    case Command::CloseAllPages:
        // Bounded: a start page that cannot be made must not spin here.
        for (int left = 2 * PageManager::kMaxPages + 2; left > 0 && pages.pageCount() > 0 && pages.canClosePage(); --left)
            pages.closePage(0);
        break;
    case Command::CloseAllButCurpage:
        // The index is read anew on each pass, as closing a page ahead of the current one shifts
        // it. With the third of four pages current, 0 is closed twice, then 1.
        while (pages.pageCount() > 1)
            pages.closePage(pages.currentPageIndex() <= 0 ? 1 : 0);
        break;
    case Command::CloseCurrentPage:
        pages.closePage(pages.currentPageIndex());
        break;
    case Command::Refresh:
        if (active)
            active->reload();
        break;
    case Command::StopLoad:
        if (active)
            active->stopLoading();
        break;
    case Command::PageDown:
        if (active)
            active->pageDown();
        break;
    case Command::PageUp:
        if (active)
            active->pageUp();
        break;
    case Command::SwitchSmartReader:
        pages.switchSmartReader(boolArg(message, QStringLiteral("enable")));
        break;
    case Command::ShowNewPageTips: {
        WebPropertyPtr property = message.get<WebPropertyPtr>(QStringLiteral("property"));
        // A message without a property passes this test; with one, the page "ext:lp:lp_help" gets
        // no tip. The null check must stay ahead of url().
        if (pages.pageCount() > 1 && (!property || property->url() != QLatin1String("ext:lp:lp_help")))
            showNewCreateWindowTipIfNeed();
        break;
    }
    }
}
