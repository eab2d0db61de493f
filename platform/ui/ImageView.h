#pragma once
#include "platform/ui/Image.h"
#include "platform/ui/View.h"

namespace ui {

// Shows one image placed by the view's content mode; highlighted image optional.
class ImageView : public View {
public:
    using View::View;
    explicit ImageView(RefPtr<Image> image);

    RefPtr<Image> image() const { return m_image; }
    void setImage(RefPtr<Image> image);
    RefPtr<Image> highlightedImage() const { return m_highlightedImage; }
    void setHighlightedImage(RefPtr<Image> image);
    bool isHighlighted() const { return m_highlighted; }
    void setHighlighted(bool on);
    // Centre when the frame is wider and taller than the image, else aspect fit.
    void setImageAsAutoFit(RefPtr<Image> image);

    Size sizeThatFits(Size size) const override;
    void drawRect(GraphicsContext& context, const Rect& rect) override;

private:
    RefPtr<Image> m_image;
    RefPtr<Image> m_highlightedImage;
    bool m_highlighted = false;
};

} // namespace ui
