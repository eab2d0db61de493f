#pragma once
#include <QList>
#include <QWebElement>

// The next-page links the read-ahead feature marked in a main document, kept
// in that document's frame record: the style pass draws them orange while
// their page loads in the hidden page and green once it has loaded.
struct ReadAheadMarks {
    static constexpr unsigned kLoadingColour = 0xFFFF7B00u;
    static constexpr unsigned kLoadedColour = 0xFF00B704u;

    QList<QWebElement> links;
    bool loaded = false;
};
