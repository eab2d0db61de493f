#pragma once
#include <QByteArray>
#include <QString>
#include <QUrl>
#include <functional>

class QWebPage;

// Engine commands 24 (save the page) and 25 (save the image under the context
// menu), sent synchronously: the sender owns the record and reads its result.
struct SavePageRecord {
    QString folder;
    QString name;
    int type = 0;
    bool result = false;
};

struct SaveImageFileRecord {
    QString folder;
    QString fileName;
    bool result = false;
};

// The image a page's open context menu was opened on: its address and the
// bytes as they came from the network (empty without a menu).
struct ContextMenuImage {
    QUrl address;
    QByteArray bytes;
};

namespace PageSaveCommands {
// Resources are written with the bytes of the page's resource store. The
// image of the open context menu comes from a source the menu code registers
// (engine thread); without one the image save answers false.
void setContextMenuImageSource(std::function<ContextMenuImage(QWebPage&)> source);

// Writes the image of the page's context menu to folder/fileName.
bool saveImageToFile(QWebPage& page, const QString& folder, const QString& fileName);

void registerCommands();
}
