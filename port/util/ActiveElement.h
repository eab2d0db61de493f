#pragma once
#include <QWebElement>

class QWebFrame;

// The frame document's active element (document.activeElement), or a null
// element for none or the body. A tab's page never holds the platform's input
// focus, so ":focus" matches nothing there; this reads the document's own
// focus and also works with scripts off. Engine thread.
QWebElement activeElement(QWebFrame* frame);
