#pragma once
#include <QString>

class QImage;

class WebPageVq;

// The system's rules in the page's one user style sheet: the link
// underline setting, link colours and the focus ring, form-control sizes and
// paddings, image placeholders and the night veil. Each group is a named
// part of the sheet the page composes.
namespace UserStyleSheet {

struct Inputs {
    int linkUnderline = 0;
    bool night = false;
};

QString ruleCss(const Inputs& inputs);
QString formCss();
// The placeholder pictures come from the built-in images as data URLs.
QString placeholderCss(const Inputs& inputs);

void apply(WebPageVq& page, const Inputs& inputs);

// A picture as a "data:" address for a style sheet.
QString pngDataUrl(const QImage& image);

// The marker attribute of images the placeholders style, and its values.
inline const char* const kImageStateAttribute = "vq-image";
inline const char* const kImageLoading = "loading";
inline const char* const kImageHeldBack = "held";
inline const char* const kImageFailed = "failed";

} // namespace UserStyleSheet
