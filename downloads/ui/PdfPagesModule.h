#pragma once
#include <QImage>
#include <QString>
#include <vector>

// The calls of the PDF module (a library of its own, loaded when the first
// PDF is opened), as PdfPages.h describes them.
namespace pdfpages {

struct ModuleCalls {
    std::vector<QImage> (*render)(const QString& path, int width, int maxPages);
    int (*pageCount)(const QString& path);
};

} // namespace pdfpages

// The module's one exported entry.
extern "C" const pdfpages::ModuleCalls* brisendaPdfPagesCalls();
#define BRISENDA_PDF_PAGES_ENTRY "brisendaPdfPagesCalls"
