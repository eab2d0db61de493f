#pragma once
#include <QByteArray>
#include <QString>

// Makes a local page's resource file from its markup: the page message
// holds the markup, one picture per "ext:localimg:" name it uses (read from
// the picture folder under that name) and the text of its <title>, and is
// scrambled with the installed keys. False with a reason when a picture is
// missing or no keys are installed.
bool packLocalPage(const QByteArray& markup, const QString& pictureFolder, QByteArray& out, QString* error);
