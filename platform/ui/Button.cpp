/*
 * Draws a button from titles, colours and images stored per control state, and works out the size
 * they need. The setters write to maps keyed by state bits and request a redraw; sizing and
 * drawing read them back through one lookup with fallbacks, so a state without its own entry can
 * borrow another's. Painting goes from the background through image and title to the touch
 * highlight, each over the last.
 */
#include "platform/ui/Button.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

Button::Button(ButtonType type, const Rect& frame)
    : Control(frame)
    , m_type(type)
{
    // The other types start without title colours and get the white fallback of
    // titleColorForState().
    if (type == ButtonType::RoundedRect) {
        m_titleColors[ControlStateNormal] = Color(50, 79, 133);
        m_titleColors[ControlStateHighlighted] = whiteColor();
    }
    // These types keep only the origin of the frame passed in: a 100 by 40 frame at (10, 20)
    // becomes 29 by 31 at (10, 20).
    if (type == ButtonType::DetailDisclosure || type == ButtonType::InfoLight || type == ButtonType::InfoDark
        || type == ButtonType::ContactAdd)
        setFrame(Rect(frame.topLeft(), Size(29, 31)));
}

RefPtr<Button> Button::buttonWithType(ButtonType type) { return makeRef<Button>(type); }

// The exact combination of bits is tried first. With entries for normal and selected only,
// selected plus highlighted gives the selected entry, while highlighted alone gives the normal
// one. A stored empty title or null image still counts as found and stops the search.
template<typename T>
T Button::lookup(const std::map<unsigned, T>& map, unsigned state, T fallback)
{
    auto it = map.find(state);
    if (it != map.end())
        return it->second;
    // Selected and highlighted together fall back to selected, then to normal.
    if (state & ControlStateSelected) {
        it = map.find(ControlStateSelected);
        if (it != map.end())
            return it->second;
    }
    it = map.find(ControlStateNormal);
    return it != map.end() ? it->second : fallback;
}

void Button::setTitle(const QString& title, unsigned state) { m_titles[state] = title; setNeedsDisplay(); }
void Button::setTitleColor(const Color& color, unsigned state) { m_titleColors[state] = color; setNeedsDisplay(); }
void Button::setImage(RefPtr<Image> image, unsigned state) { m_images[state] = std::move(image); setNeedsDisplay(); }
void Button::setBackgroundImage(RefPtr<Image> image, unsigned state) { m_backgrounds[state] = std::move(image); setNeedsDisplay(); }
QString Button::titleForState(unsigned state) const { return lookup(m_titles, state, QString()); }
Color Button::titleColorForState(unsigned state) const { return lookup(m_titleColors, state, whiteColor()); }
RefPtr<Image> Button::imageForState(unsigned state) const { return lookup(m_images, state, RefPtr<Image>()); }
RefPtr<Image> Button::backgroundImageForState(unsigned state) const { return lookup(m_backgrounds, state, RefPtr<Image>()); }

// The offered size is ignored. Image and title widths add up, while the larger height counts; the
// background image sets a minimum before the insets are added. With a 20 by 20 image, a 50 by 16
// title and insets of 5, the result is 80 by 30; a 100 by 30 background raises it to 110 by 40.
Size Button::sizeThatFits(Size) const
{
    Size content;
    if (RefPtr<Image> image = currentImage())
        content = image->size();
    QString title = currentTitle();
    if (!title.isEmpty()) {
        Size t = m_font.sizeOfText(title, 0, LineBreakMode::Clip, 1);
        content = Size(content.width() + t.width(), std::max(content.height(), t.height()));
    }
    if (RefPtr<Image> bg = backgroundImageForState(state()))
        content = content.expandedTo(bg->size());
    return Size(content.width() + m_insets.left + m_insets.right, content.height() + m_insets.top + m_insets.bottom);
}

void Button::drawRect(GraphicsContext& context, const Rect&)
{
    const Rect b = bounds();
    unsigned s = state();
    // A background image replaces the rounded shape, fill and outline alike, even for the
    // RoundedRect type.
    if (RefPtr<Image> bg = backgroundImageForState(s)) {
        context.drawImage(b, *bg);
    } else if (m_type == ButtonType::RoundedRect) {
        context.setFillColor(isHighlighted() ? Color(50, 120, 230) : whiteColor());
        context.beginPath();
        // A stroke lies half on each side of its path, so the 0.5 inset keeps a line one unit wide
        // within the bounds.
        context.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 8);
        context.fillPath();
        context.setStrokeColor(Color(160, 160, 160));
        context.beginPath();
        context.addRoundedRect(b.adjusted(0.5, 0.5, -0.5, -0.5), 8);
        context.strokePath();
    }
    Rect content = insetRect(b, m_insets);
    RefPtr<Image> image = imageForState(s);
    QString title = titleForState(s);
    Size titleSize = title.isEmpty() ? Size() : m_font.sizeOfText(title, 0, LineBreakMode::Clip, 1);
    Size imageSize = image ? image->size() : Size();
    // Image then title, centred together as on the tablet.
    double total = imageSize.width() + titleSize.width();
    // For content from 0 to 100, a 20 wide image and a 50 wide title, x starts at 50 - 35 = 15 and
    // the title follows at 35.
    double x = content.center().x() - total / 2;
    if (image) {
        Rect r(x, content.center().y() - imageSize.height() / 2, imageSize.width(), imageSize.height());
        context.saveGState();
        if (isHighlighted() && m_adjustsImage && !imageForState(ControlStateHighlighted).get())
            context.setAlpha(0.6);
        context.drawImage(r, *image);
        context.restoreGState();
        x += imageSize.width();
    }
    if (!title.isEmpty()) {
        // The width is limited so that the title's rectangle ends at the content's right edge;
        // this takes effect only when image and title together are wider than the content.
        Rect r(x, content.center().y() - titleSize.height() / 2, std::min(titleSize.width(), content.right() - x),
               titleSize.height());
        context.drawText(title, r, m_font.qfont(), titleColorForState(s), Qt::AlignLeft | Qt::AlignVCenter);
    }
    // Centred on the full bounds, not the inset content, and drawn last so that it tints the title
    // and image too.
    if (m_showsTouch && isHighlighted()) {
        context.setFillColor(Color(255, 255, 255, 90));
        context.fillEllipseInRect(Rect(b.center().x() - 20, b.center().y() - 20, 40, 40));
    }
}

} // namespace ui
