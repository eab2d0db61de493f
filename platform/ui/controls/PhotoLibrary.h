#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

namespace ui {

// The device's saved-photos album: a pictures folder on disk. The album saver
// writes into it and the image picker lists it. Without a folder (or with a
// missing one) the album is "not available".
class PhotoLibrary {
public:
    static PhotoLibrary& shared();

    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    // True when the folder exists and holds at least one picture.
    bool hasPictures() const;
    // Absolute paths of the pictures (PNG, JPEG, GIF, BMP), sorted by name.
    QStringList picturePaths() const;

    // Saves the image as a new PNG file in the folder (created when missing);
    // returns the path, or an empty string with a reason in *error.
    QString saveImage(const QImage& image, QString* error = nullptr);

private:
    QString m_folder;
};

} // namespace ui
