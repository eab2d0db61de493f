#pragma once
#include <QImage>
#include <QString>
#include <QStringList>

#include "platform/ui/controls/TableViewController.h"

namespace ui {

class ImagePickerController;

// The tablet's numbering.
enum class ImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };

inline const char* const ImageMediaType = "public.image";

// What a pick hands over; the edited image is null unless editing was on.
struct PickedMedia {
    QString mediaType;
    QImage originalImage;
    QImage editedImage;
    QString path;
};

class ImagePickerControllerDelegate {
public:
    virtual ~ImagePickerControllerDelegate() = default;
    virtual void imagePickerDidFinishPickingMedia(ImagePickerController&, const PickedMedia&) { }
    virtual void imagePickerDidCancel(ImagePickerController&) { }
};

// Lists the pictures of the photo library's folder; a tap picks one. There is
// no camera: only the library and the saved-photos album are ever available,
// and only while the folder holds pictures.
class ImagePickerController : public TableViewController {
public:
    ImagePickerController();

    static bool isSourceTypeAvailable(ImagePickerSourceType type);
    // {"public.image"} for an available source, else empty.
    static QStringList availableMediaTypesForSourceType(ImagePickerSourceType type);

    ImagePickerSourceType sourceType() const { return m_sourceType; }
    void setSourceType(ImagePickerSourceType type) { m_sourceType = type; }
    QStringList mediaTypes() const { return m_mediaTypes; }
    void setMediaTypes(const QStringList& types) { m_mediaTypes = types; }
    bool allowsEditing() const { return m_allowsEditing; }
    void setAllowsEditing(bool on) { m_allowsEditing = on; }
    ImagePickerControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(ImagePickerControllerDelegate* delegate) { m_delegate = delegate; }

    // The pictures shown, read from the folder when the list loads.
    const QStringList& picturePaths() const { return m_paths; }
    // The user gave up (the cancel button).
    void cancel();

    void viewWillAppear(bool animated) override;
    int numberOfRowsInSection(TableView&, int) override { return int(m_paths.size()); }
    RefPtr<TableViewCell> cellForRowAtIndexPath(TableView& table, IndexPath path) override;
    void didSelectRowAtIndexPath(TableView& table, IndexPath path) override;

private:
    ImagePickerSourceType m_sourceType = ImagePickerSourceType::PhotoLibrary;
    QStringList m_mediaTypes { ImageMediaType };
    bool m_allowsEditing = false;
    ImagePickerControllerDelegate* m_delegate = nullptr;
    QStringList m_paths;
};

} // namespace ui
