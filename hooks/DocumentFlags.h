#pragma once
#include "engine/network/ResponseRewriter.h"
#include "engine/page/FrameRecord.h"

class QWebFrame;

// The document flags and the proxy's response values: set on a document's
// record when its response arrives (address, type, length, headers), from
// the head of its markup while it arrives, and from its meta elements once
// it has loaded. XHTML and WAP XHTML documents reach the engine as HTML.
// Subframes take the main frame's mobile and internal flags.
class DocumentFlagsRewriter : public IResponseRewriter {
public:
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

// Images the compression proxy scaled down keep their unscaled size: the
// "image-orig-size" field (height in the high 16 bits, width in the low).
class ImageSizeRewriter : public IResponseRewriter {
public:
    std::unique_ptr<IResponseBodyRewrite> begin(ResponseContext& context) override;
};

namespace DocumentFlags {
// Sizes the frame's images whose unscaled size is known and which give none.
void applyOriginalImageSizes(QWebFrame* frame);
// Marks a mobile page (clearing the small-page flag); the record is the
// frame's current or pending one (others are left alone).
void setMobilePage(QWebFrame* frame, FrameRecord* record, bool on);
// The meta elements of the frame's loaded document.
void applyLoadedMetas(QWebFrame* frame);
// The engine window hears the main frame's flags; scripts follow the page's
// kind. Installed once.
void installListener();
}
