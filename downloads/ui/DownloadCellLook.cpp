/*
 * Builds the grey, the labels and the stretchable images for the download cells, so that they
 * share one look.
 */
#include "downloads/ui/DownloadCellLook.h"

#include "platform/ui/Image.h"
#include "platform/ui/Label.h"

namespace downloadcell {

ui::Color greyText() { return ui::rgba(122, 122, 122, 1.0); }

platform::RefPtr<ui::Label> label(const ui::Rect& frame, double fontSize, const ui::Color& color, ui::TextAlignment alignment)
{
    auto label = platform::makeRef<ui::Label>();
    label->setFrame(frame);
    label->setFont(ui::Font::systemFontOfSize(fontSize));
    label->setTextColor(color);
    label->setTextAlignment(alignment);
    return label;
}

platform::RefPtr<ui::Image> stretchable(const QString& name, int leftCap, int topCap)
{
    platform::RefPtr<ui::Image> image = ui::Image::imageNamed(name);
    // An image that was not found is returned as null instead of being stretched, so callers must
    // be ready for null.
    return image ? image->stretchableImage(leftCap, topCap) : image;
}

} // namespace downloadcell
