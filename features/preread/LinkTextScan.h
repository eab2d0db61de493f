#pragma once
#include <QString>
#include <QWebElement>
#include <vector>

class QWebFrame;

// The short texts of a frame's document that sit inside a link, in document
// order (the scan runs with scripts off as well).
struct LinkText {
    QString text;
    QWebElement link; // the text's nearest "a" ancestor within ten others
    QString href;     // the link's "href" attribute as written
    int place = 0;    // the text's place in the scan, for its node count
};

std::vector<LinkText> scanLinkTexts(QWebFrame& frame);
// The number of the document's nodes up to and including the text at that
// place of the last scan (a walk over every node, so it is asked for only
// for the text chosen); -1 when the document no longer has it there.
int linkTextNodeCount(QWebFrame& frame, int place);
