#pragma once
#include <QString>
#include <QUrl>

// A "local:" address names a file below the product data folder. The path is
// normalised; anything that would leave the folder gives an empty URL.
QUrl localAddressToFileUrl(const QString& urlText);
