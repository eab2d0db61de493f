#pragma once
#include <QString>

// Path composition used by every folder and file name of the system. Paths
// use "/" as separator; folder paths end with "/".

// Replaces every back slash by "/".
void normalizeSlashes(QString& path);
// True when the path is not empty and ends with "/".
bool hasTrailingSlash(const QString& path);
// Removes one trailing "/" unless the path is only "/".
void stripTrailingSlash(QString& path);
// Appends "/" when missing; an empty path becomes "/".
void ensureTrailingSlash(QString& path);
// Appends relative to base with exactly one "/" between them; both lose their
// back slashes and relative loses its leading slashes.
void joinPath(QString& base, const QString& relative);

// The loose path form every file operation accepts: back slashes become "/"
// and a leading "file://" (any case) is dropped. A null path becomes "".
QString normalizeFilePath(const QString& path);

// The bytes handed to the operating system for a normalised path.
QByteArray nativePath(const QString& path);
