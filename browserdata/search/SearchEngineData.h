#pragma once
#include <QImage>
#include <QString>

// One search engine of the search bar.
struct SearchEngineData {
    QString name;
    // The search address; the search bar puts the encoded text in place of
    // every "%s".
    QString href;
    // Null until the decoder pool has decoded it.
    QImage icon;
};
