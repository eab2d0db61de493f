/*
 * Shows one of two images inside the view's bounds. The setters store their value and ask for a
 * redraw, and the choice between the images is made only when drawing, with the normal image
 * standing in when no highlighted one is set.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/GraphicsContext.h"

namespace ui {

ImageView::ImageView(RefPtr<Image> image)
    : View(Rect(Point(0, 0), image ? image->size() : Size()))
{
    setUserInteractionEnabled(false);
    setImage(std::move(image));
}

void ImageView::setImage(RefPtr<Image> image) { m_image = std::move(image); setNeedsDisplay(); }
void ImageView::setHighlightedImage(RefPtr<Image> image) { m_highlightedImage = std::move(image); setNeedsDisplay(); }
void ImageView::setHighlighted(bool on) { m_highlighted = on; setNeedsDisplay(); }

void ImageView::setImageAsAutoFit(RefPtr<Image> image)
{
    if (image) {
        Size s = image->size();
        Rect f = frame();
        // The mode is picked from the frame as it is now: a 40 x 40 image is centred in a 100 x
        // 100 frame but aspect-fitted in a 100 x 30 one.
        setContentMode(f.width() > s.width() && f.height() > s.height() ? ContentMode::Center
                                                                        : ContentMode::ScaleAspectFit);
    }
    setImage(std::move(image));
}

Size ImageView::sizeThatFits(Size) const { return m_image ? m_image->size() : Size(); }

void ImageView::drawRect(GraphicsContext& context, const Rect&)
{
    const RefPtr<Image>& shown = m_highlighted && m_highlightedImage ? m_highlightedImage : m_image;
    if (!shown)
        return;
    // A stretchable image fills the bounds whatever the content mode.
    Rect target = shown->isStretchable() ? bounds() : contentRect(contentMode(), bounds(), shown->size());
    context.drawImage(target, *shown);
}

} // namespace ui
