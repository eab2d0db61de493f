#pragma once
#include <QImage>
#include <QString>

// Writes the image to the path as JPEG at quality 1.0, whole (a temporary file
// renamed into place). False for a null image or when the file cannot be made.
bool writeImageAsJPEG(const QString& path, const QImage& image);
