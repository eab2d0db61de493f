#pragma once
#include <QString>

class QWebFrame;

// Pages built for desktop screens lay out at least this wide in the main
// frame, then fit to the screen; mobile pages, image documents, subframes and
// the browser's own pages keep the width they were given.
struct DesktopLayoutInputs {
    int width = 0;              // the width the frame view lays out at
    bool mainFrame = true;
    bool mobilePage = false;
    bool imageDocument = false;
    bool frameset = false;
    QString mainAddress;        // the window's main document address
    double pageZoom = 1;
};
int desktopLayoutWidth(const DesktopLayoutInputs& inputs);

// An image shown as a document of its own: a body holding only that image.
bool isImageDocument(QWebFrame& frame);
bool isFramesetDocument(QWebFrame& frame);
