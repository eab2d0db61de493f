#pragma once
#include <QImage>
#include <QString>
#include <vector>

// The pages of a PDF file drawn as pictures of one width, by Poppler.
namespace pdfpages {

// At most `maxPages` pages, each `width` pixels wide; empty when the file is
// no PDF Poppler can open (missing, damaged or locked).
std::vector<QImage> render(const QString& path, int width, int maxPages = 50);
// The number of pages; 0 for a file Poppler cannot open.
int pageCount(const QString& path);

} // namespace pdfpages
