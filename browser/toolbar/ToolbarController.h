#pragma once
#include "browser/pages/WebProperty.h"
#include "foundation/bus/IVqController.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"

// The "Toolbar" controller: the 41-point strip under the tab bar with back,
// forward, home, bookmarks and menu buttons; hosts the address and search
// bars and hides one of them while the other is edited.
class ToolbarController : public IVqController {
public:
    enum Tag { Backward = 100, Forward = 101, Home = 102, Bookmark = 103, Setting = 104 };
    static constexpr double kTop = 38;
    static constexpr double kHeight = 41;

    ToolbarController();
    ~ToolbarController() override;
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_bgImageView.get(); }
    void createView() override;
    void changeTheme() override { }
    void buttonCallback(ui::Control& sender);

    ui::Button* button(Tag tag) const;

private:
    void updateStatus(const WebProperty* property);
    void showHideOthers(const CommandMessage& message);

    platform::RefPtr<ui::ImageView> m_bgImageView;
    platform::RefPtr<ui::Button> m_backwardButton, m_forwardButton, m_homePageButton, m_bookmarkButton, m_settingButton;
};
