#pragma once
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// Insets of a tab's icon, label and close button.
struct TabPadding {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// One tab: a full-size background button (taps, the long press), the icon
// with its backdrop, the close button and the title. Its tag is the page's.
class TabViewItem : public ui::View {
public:
    TabViewItem(const ui::Rect& frame, TabPadding padding);

    TabPadding padding() const { return m_padding; }
    bool active() const { return m_active; }
    void setActive(bool active) { m_active = active; }
    platform::RefPtr<ui::Image> image() const { return iconView->image(); }
    // Centred at natural size when it fits, else scaled down.
    void setImage(platform::RefPtr<ui::Image> image) { iconView->setImageAsAutoFit(std::move(image)); }

    platform::RefPtr<ui::Button> bkButton;
    platform::RefPtr<ui::ImageView> iconBkView;
    platform::RefPtr<ui::ImageView> iconView;
    platform::RefPtr<ui::Button> btnClose;
    platform::RefPtr<ui::Label> label;

private:
    TabPadding m_padding;
    bool m_active = false;
};
