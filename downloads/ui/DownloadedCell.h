/*
 * Declares the finished-file row, which adds three fixed views to DownloadListCell and overrides
 * its layout hooks for the name label alone.
 */
#pragma once
#include "downloads/ui/DownloadListCell.h"

#include "platform/core/RefPtr.h"

// A finished download or a file of the download folder: icon, name, size.
class DownloadedCell : public DownloadListCell {
public:
    // The key that numberedViews pairs with the label and getViewFrame accepts; other numbers get
    // an empty rectangle.
    enum ViewNumber { NameLabel = 100 };
    explicit DownloadedCell(const QString& reuseIdentifier = {});

    ui::ImageView* fileTypeImage() const { return m_fileTypeImage.get(); }
    ui::Label* fileNameLabel() const { return m_fileNameLabel.get(); }
    ui::Label* fileSizeLabel() const { return m_fileSizeLabel.get(); }

    ui::Rect getViewFrame(int view, int state) const override;

protected:
    std::vector<std::pair<int, ui::View*>> numberedViews() const override;
    std::pair<int, ui::View*> watchedView() const override;

private:
    platform::RefPtr<ui::ImageView> m_fileTypeImage;
    platform::RefPtr<ui::Label> m_fileNameLabel;
    platform::RefPtr<ui::Label> m_fileSizeLabel;
};
