#pragma once
#include "foundation/bus/IVqController.h"
#include "platform/ui/Button.h"

// The "PageTurn" controller: a floating column over the page area with page
// up, a move handle and page down. Its place is kept as fractions of the page
// area and anchored to the nearer edges at the next launch.
class PageTurnViewController : public IVqController {
public:
    enum Tag { PageUp = 0, Move = 1, PageDown = 2 };
    static constexpr double kWidth = 49;
    static constexpr double kHeight = 138;

    PageTurnViewController();
    ~PageTurnViewController() override;
    static void registerControllerClass();

    void handleMessage(const CommandMessage& message) override;
    ui::View* theView() override { return m_view.get(); }
    void createView() override;
    void changeTheme() override { }

    // The column's frame for a stored place in a page area of the given size.
    static ui::Rect placeFor(const QString& stored, ui::Size area);

private:
    void buttonTouchesDownCallback(ui::Event* event);
    void dragButtonCallback(ui::Event* event);
    void buttonTouchesUpCallback(ui::Control& sender);
    ui::View* pageArea() const;
    // The move button's touch of the event in the page area, and that area.
    bool moveTouch(ui::Event* event, ui::View*& area, ui::Point& touch) const;

    platform::RefPtr<ui::View> m_view;
    ui::Button* m_moveButton = nullptr;
    ui::Point m_touchDownPoint;
    ui::Rect m_touchDownFrame;
};
