/*
 * Ties the guide view to the bus: as a controller it receives the message that opens the guide,
 * and as the guide's delegate it learns when the user is through.
 */
#pragma once
#include "browser/guide/UserGuideView.h"
#include "foundation/bus/IVqController.h"
#include "platform/ui/Label.h"

// The "Education" controller: the first-run guide of three pages, shown once
// ("NewUserGuideHasShown"), then the controller leaves the bus.
class EducationController : public IVqController, public UserGuideViewDelegate {
public:
    EducationController();
    ~EducationController() override;
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_view.get(); }
    void createView() override;
    void destroyView() override;
    void changeTheme() override { }

    void startClick();
    void helpClick();
    void didUserGuideFinish(UserGuideView* view) override;
    UserGuideView* guideView() const { return m_guide.get(); }

private:
    static platform::RefPtr<ui::Label> guideText(const char* key, const ui::Rect& frame, double size);

    // Null while no guide is up, which createView tests. It contains m_guide, and both are set and
    // cleared together.
    platform::RefPtr<ui::View> m_view;
    platform::RefPtr<UserGuideView> m_guide;
};
