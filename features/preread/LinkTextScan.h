#pragma once
#include <QString>
#include <QWebElement>
#include <vector>

class QWebFrame;

// The short texts of a frame's document that sit inside a link: a text-node
// walk in document order (it runs with scripts off as well). A text's node
// count is the number of the document's nodes before it.
struct LinkText {
    QString text;
    int nodeCount = 0;
    QWebElement link; // the text's nearest "a" ancestor within ten others
    QString href;     // the link's "href" attribute as written
};

std::vector<LinkText> scanLinkTexts(QWebFrame& frame);
