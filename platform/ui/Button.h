/*
 * Declares a control that keeps its title, title colour, image and background in maps keyed by
 * control state bits. The setters take a state along with the value, the ForState getters read one
 * back, and the current getters ask for whatever state() reports. The states themselves come from
 * Control, which requests a redraw when one of them flips.
 */
#pragma once
#include <map>

#include "platform/ui/Control.h"
#include "platform/ui/Font.h"
#include "platform/ui/Image.h"

namespace ui {

// The tablet's button types.
enum class ButtonType { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

// A control with a title, an image and a background image per state. A value
// missing for the current state falls back to the normal state's.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom, const Rect& frame = Rect());
    static RefPtr<Button> buttonWithType(ButtonType type);

    ButtonType buttonType() const { return m_type; }

    void setTitle(const QString& title, unsigned state);
    void setTitleColor(const Color& color, unsigned state);
    void setImage(RefPtr<Image> image, unsigned state);
    void setBackgroundImage(RefPtr<Image> image, unsigned state);
    QString titleForState(unsigned state) const;
    Color titleColorForState(unsigned state) const;
    RefPtr<Image> imageForState(unsigned state) const;
    RefPtr<Image> backgroundImageForState(unsigned state) const;
    // state() returns combined bits, so a button both highlighted (1) and selected (4) asks for
    // state 5, not for either one alone.
    QString currentTitle() const { return titleForState(state()); }
    RefPtr<Image> currentImage() const { return imageForState(state()); }

    Font titleFont() const { return m_font; }
    void setTitleFont(const Font& font) { m_font = font; setNeedsDisplay(); }
    EdgeInsets contentEdgeInsets() const { return m_insets; }
    void setContentEdgeInsets(const EdgeInsets& insets) { m_insets = insets; setNeedsDisplay(); }
    bool showsTouchWhenHighlighted() const { return m_showsTouch; }
    // Only stores the flag: unlike the font and insets setters it requests no redraw.
    void setShowsTouchWhenHighlighted(bool on) { m_showsTouch = on; }
    bool adjustsImageWhenHighlighted() const { return m_adjustsImage; }
    void setAdjustsImageWhenHighlighted(bool on) { m_adjustsImage = on; }

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    // Only declared here, so it can be used just where its definition is visible; the inline
    // getters above go through titleForState and imageForState instead.
    template<typename T>
    static T lookup(const std::map<unsigned, T>& map, unsigned state, T fallback);

    ButtonType m_type;
    std::map<unsigned, QString> m_titles;
    std::map<unsigned, Color> m_titleColors;
    std::map<unsigned, RefPtr<Image>> m_images;
    std::map<unsigned, RefPtr<Image>> m_backgrounds;
    Font m_font = Font::boldSystemFontOfSize(15);
    EdgeInsets m_insets;
    bool m_showsTouch = false;
    bool m_adjustsImage = true;
};

} // namespace ui
