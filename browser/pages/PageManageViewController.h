#pragma once
#include <functional>

#include "browser/pages/PageManager.h"
#include "foundation/bus/IVqController.h"

// The "PageManager" controller: owns the page container and the page
// manager, runs the page commands, shows the one-time new-page tip.
class PageManageViewController : public IVqController {
public:
    PageManageViewController();
    ~PageManageViewController() override;

    // Registers the class under "PageManager" on the command bus.
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_view.get(); }
    void changeTheme() override { }

    PageManager* pageManager() const { return m_pageManager.get(); }
    void launch();
    ui::Rect getPageViewRect() const;
    void showNewCreateWindowTipIfNeed();
    void closeClick();

    // The tip view of the user guide (the chrome fills it); it calls the
    // given close function when the user dismisses it.
    using NewPageTipPresenter = std::function<void(std::function<void()> close)>;
    static NewPageTipPresenter& newPageTipPresenter();

private:
    platform::RefPtr<ui::View> m_view;
    platform::RefPtr<ui::View> m_pageSuperView;
    std::unique_ptr<PageManager> m_pageManager;
};
