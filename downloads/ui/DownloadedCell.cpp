/*
 * Builds the row for a finished file and tells the base class how its name label shrinks in each
 * row state. Only the name is numbered, so the icon and the size label have no frame per state
 * here.
 */
#include "downloads/ui/DownloadedCell.h"

#include "downloads/ui/DownloadCellLook.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

DownloadedCell::DownloadedCell(const QString& reuseIdentifier)
    : DownloadListCell(reuseIdentifier)
    , m_fileTypeImage(platform::makeRef<ui::ImageView>(nullptr))
    , m_fileNameLabel(downloadcell::label(ui::Rect(64, 10, 465, 18), 18, ui::blackColor()))
    , m_fileSizeLabel(downloadcell::label(ui::Rect(64, 30, 400, 16), 16, downloadcell::greyText()))
{
    m_fileTypeImage->setFrame(ui::Rect(12, 12, 32, 32));
    contentView()->addSubview(m_fileTypeImage);
    contentView()->addSubview(m_fileNameLabel);
    contentView()->addSubview(m_fileSizeLabel);
}

ui::Rect DownloadedCell::getViewFrame(int view, int state) const
{
    if (view != NameLabel)
        return ui::Rect();
    // State 0 repeats the constructor's width; state 1 gives up 32 (433) and any other state 77
    // (388).
    const double width = state == 0 ? 465 : state == 1 ? 433 : 388;
    return ui::Rect(64, 10, width, 18);
}

std::vector<std::pair<int, ui::View*>> DownloadedCell::numberedViews() const
{
    return { { NameLabel, m_fileNameLabel.get() } };
}

std::pair<int, ui::View*> DownloadedCell::watchedView() const
{
    return { NameLabel, m_fileNameLabel.get() };
}
