#pragma once
#include <QImage>
#include <QString>

// One navigation entry: a fixed slot's site, an automatic slot's
// placeholder, or an entry of the ranked visit list.
struct MyNaviItem {
    enum Type { Fixed = 0, Automatic = -1, Ranked = 1 };

    int iconState = 0; // 0 not asked for, -1 asked for or lost, 1 usable
    int type = Automatic;
    QImage icon;
    QString url;
    QString title;
    float score = 0;

    void reset() { *this = MyNaviItem(); }
    // Takes an encoded picture: usable when it decodes, else asked again.
    void takeIcon(const QByteArray& bytes)
    {
        QImage decoded;
        if (decoded.loadFromData(bytes) && !decoded.isNull()) {
            icon = decoded;
            iconState = 1;
        } else {
            icon = QImage();
            iconState = -1;
        }
    }
};
