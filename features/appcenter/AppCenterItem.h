#pragma once
#include "foundation/thread/Timer.h"
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>

class AppCenterModel;

// One app of the app center.
class AppCenterItem {
public:
    enum Kind { Listed = 0, UserAdded = 1 };
    enum Status { New = 0, Installing = 1, Waiting = 2, Failed = 3, Ready = 5 };

    explicit AppCenterItem(AppCenterModel* owner);

    int32_t id = 0;
    int32_t kind = Listed;
    bool deletable = true;
    QString name;
    QString url;
    QString sumInfo;
    int32_t iconType = 0; // 0: the file iconId; 1: the file named by the id
    QString iconId;       // a bare file name, else empty
    QString requestUrl;
    int32_t messageCount = 0;
    int32_t status = New;

    Timer<AppCenterItem> requestTimer; // 30 s limit of the server request

    const QImage& icon() const { return m_icon; }
    // The icon drawn at its final size once made; null until then.
    const QImage& iconBitmap() const { return m_iconBitmap; }
    bool hasIcon() const { return !m_icon.isNull() || !m_iconBitmap.isNull(); }

    // Reads the item's icon file from the folder.
    void loadIcon(const QString& folder);
    void setIconData(const QByteArray& bytes);
    void setIcon(const QImage& image);

    // The caption and badge the item's picture carries.
    QString caption(int displayStatus) const;
    QString badge() const;

    // The file of an iconType-1 icon.
    QString iconFilePath(const QString& folder) const { return folder + QString::number(id); }

private:
    void onRequestTimer(Timer<AppCenterItem>*);

    AppCenterModel* m_owner;
    QImage m_icon;
    QImage m_iconBitmap;
};

// Texts that travel as one line in the config file: CR and LF become blanks.
QString oneLine(const QString& text);
// A server-given icon name usable as a file name in the folder: the name,
// or empty for anything with a separator, "..", or a control character.
QString bareFileName(const QString& name);
// Lengths of the app center's layouts are given for a 480-pixel-wide screen:
// without a page cut to whole pixels, on a page divided by its zoom and rounded.
int appCenterUnit(int length);
int appCenterUnit(int length, double zoom);
// The count text of a badge: empty below 1, "99+" from 100 on.
QString countBadgeText(int count);
