#pragma once
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/View.h"
#include "webview/view/FreeCopyMenuDelegate.h"


// The copy and search bubble over a text selection, with an arrow at its top
// or bottom edge pointing at the selection.
class FreelyCopyMenuView : public ui::View {
public:
    enum Tag { Search = 100, Copy = 101 };

    FreelyCopyMenuView();
    ~FreelyCopyMenuView() override;

    static ui::Size size() { return ui::Size(122, 56); }
    // Loads one of the bubble's images from the theme's image folder.
    static platform::RefPtr<ui::Image> themeImage(const QString& name);

    void setDirectionUp(bool up);
    bool directionUp() const { return m_bArrowUp; }
    FreeCopyMenuDelegate* menuDelegate() const { return m_menuDelegate; }
    void setMenuDelegate(FreeCopyMenuDelegate* delegate) { m_menuDelegate = delegate; }

    ui::Button* buttonWithTag(int tag) const;
    void copyMenuButtonCallback(ui::Control& sender);
    // Where the arrow sits in a bubble drawn over rect.
    ui::Rect arrowRect(const ui::Rect& rect) const;

    void drawRect(ui::GraphicsContext& context, const ui::Rect& rect) override;

private:
    platform::RefPtr<ui::Image> m_arrowUpImage;
    platform::RefPtr<ui::Image> m_arrowDownImage;
    platform::RefPtr<ui::Image> m_backgroundImage;
    bool m_bArrowUp = false;
    FreeCopyMenuDelegate* m_menuDelegate = nullptr;
};
