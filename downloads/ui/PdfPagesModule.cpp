/*
 * Opens a PDF with Poppler for each call and either counts its pages or draws them as images. Both
 * functions are reached through a table of pointers that the exported entry hands to the loader.
 */
#include "downloads/ui/PdfPagesModule.h"

#include <memory>
#include <poppler-qt5.h>

namespace pdfpages {

namespace {

int pageCount(const QString& path)
{
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    // A locked document opens but cannot be read without its password, so it counts as having no
    // pages.
    return document && !document->isLocked() ? document->numPages() : 0;
}

std::vector<QImage> render(const QString& path, int width, int maxPages)
{
    std::vector<QImage> pictures;
    std::unique_ptr<Poppler::Document> document(Poppler::Document::load(path));
    if (!document || document->isLocked() || width <= 0)
        return pictures;
    document->setRenderHint(Poppler::Document::Antialiasing, true);
    document->setRenderHint(Poppler::Document::TextAntialiasing, true);
    // A maxPages of zero or less draws nothing.
    const int count = std::min(document->numPages(), maxPages);
    for (int i = 0; i < count; ++i) {
        std::unique_ptr<Poppler::Page> page(document->page(i));
        // A page that cannot be loaded ends the run, while one without width or picture is
        // skipped; the result can therefore be shorter than count, and positions need not match
        // page numbers.
        if (!page)
            break;
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0)
            continue;
        // Poppler draws at a resolution: 72 dots per inch is one dot per point.
        const double dpi = 72.0 * width / points.width();
        // A page 612 points wide drawn at width 1224 gets 144 dpi; using it both ways keeps the
        // proportions.
        QImage picture = page->renderToImage(dpi, dpi);
        if (!picture.isNull())
            pictures.push_back(picture);
    }
    return pictures;
}

// Filled by position, so the order must follow the fields of ModuleCalls.
const ModuleCalls kCalls { render, pageCount };

} // namespace

} // namespace pdfpages

// C linkage keeps the symbol name unmangled, so that dlsym finds it by the string in the header.
extern "C" __attribute__((visibility("default"))) const pdfpages::ModuleCalls* brisendaPdfPagesCalls()
{
    return &pdfpages::kCalls;
}
