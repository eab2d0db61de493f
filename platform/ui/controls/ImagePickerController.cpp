/*
 * Lists the photo library's pictures by file name and reports the user's choice to a delegate. The
 * paths are copied into m_paths in viewWillAppear, and the row callbacks index that copy, so a row
 * stands for the same picture until the next appearance. A tap loads the file and hands the image
 * over; cancel reports that nothing was picked. Neither closes the picker here.
 */
#include "platform/ui/controls/ImagePickerController.h"

#include "platform/ui/controls/NavigationItem.h"
#include "platform/ui/controls/PhotoLibrary.h"

#include <QDebug>
#include <QFileInfo>

namespace ui {

ImagePickerController::ImagePickerController()
{
    setTitle(QStringLiteral("Photos"));
    setContentSizeForViewInPopover(Size(320, 480));
    // The handler holds a plain this: the picker owns its navigation item and so this button, and
    // a counted reference would make a cycle.
    navigationItemOf(*this).setRightBarButtonItem(
        makeRef<BarButtonItem>(BarButtonSystemItem::Cancel, [this](BarButtonItem&) { cancel(); }));
}

bool ImagePickerController::isSourceTypeAvailable(ImagePickerSourceType type)
{
    return type != ImagePickerSourceType::Camera && PhotoLibrary::shared().hasPictures();
}

QStringList ImagePickerController::availableMediaTypesForSourceType(ImagePickerSourceType type)
{
    return isSourceTypeAvailable(type) ? QStringList { ImageMediaType } : QStringList();
}

void ImagePickerController::viewWillAppear(bool animated)
{
    // Source and media types are read only here, so a change made while the list is up shows at
    // the next appearance.
    m_paths = isSourceTypeAvailable(m_sourceType) && m_mediaTypes.contains(ImageMediaType)
        ? PhotoLibrary::shared().picturePaths()
        : QStringList();
    TableViewController::viewWillAppear(animated);
    tableView()->reloadData();
}

RefPtr<TableViewCell> ImagePickerController::cellForRowAtIndexPath(TableView& table, IndexPath path)
{
    RefPtr<TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Picture");
    if (!cell)
        cell = makeRef<TableViewCell>(TableViewCellStyle::Default, "Picture");
    // value() gives an empty string for a row outside the list, so such a cell is blank.
    cell->textLabel()->setText(QFileInfo(m_paths.value(path.row)).fileName());
    return cell;
}

void ImagePickerController::didSelectRowAtIndexPath(TableView& table, IndexPath path)
{
    // The delegate may drop the last outside reference to the picker during its callback.
    RefPtr<ImagePickerController> keep(this);
    table.deselectRowAtIndexPath(path, false);
    const QString file = m_paths.value(path.row);
    PickedMedia media { ImageMediaType, QImage(file), {}, file };
    if (media.originalImage.isNull()) {
        // A file that is not a picture after all: nothing is handed over.
        qWarning("ImagePickerController: cannot read the picture %s", qPrintable(file));
        return;
    }
    // No editing step exists: with editing on, the edited image is simply the original.
    if (m_allowsEditing)
        media.editedImage = media.originalImage;
    if (m_delegate)
        m_delegate->imagePickerDidFinishPickingMedia(*this, media);
}

void ImagePickerController::cancel()
{
    RefPtr<ImagePickerController> keep(this);
    if (m_delegate)
        m_delegate->imagePickerDidCancel(*this);
}

} // namespace ui
