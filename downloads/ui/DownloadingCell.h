/*
 * Declares the unfinished-download row, whose labels and images are filled from outside through
 * the accessors. The row itself keeps just the progress, so that the bar can be sized again after
 * a layout.
 */
#pragma once
#include "downloads/ui/DownloadListCell.h"

#include "platform/core/RefPtr.h"

// An unfinished download: status icon, name, speed, progress bar, sizes and time.
class DownloadingCell : public DownloadListCell {
public:
    // Keys shared by numberedViews and getViewFrame; a view added to one needs its case in the
    // other, or it gets an empty rectangle.
    enum ViewNumber { BarBackground = 100, NameLabel = 101, SpeedLabel = 102, ElapsedTimeLabel = 103 };
    explicit DownloadingCell(const QString& reuseIdentifier = {});

    ui::ImageView* fileTypeImage() const { return m_fileTypeImage.get(); }
    ui::Label* fileNameLabel() const { return m_fileNameLabel.get(); }
    ui::Label* speedLabel() const { return m_speedLabel.get(); }
    ui::Label* fileSizeLabel() const { return m_fileSizeLabel.get(); }
    ui::Label* elapsedTimeLabel() const { return m_elapsedTimeLabel.get(); }
    ui::ImageView* progressView() const { return m_progressView.get(); }
    ui::ImageView* progressBackground() const { return m_bgProgressView.get(); }
    float progress() const { return m_progress; }

    // The filled bar takes this share of the background's width.
    void setProgress(float progress);
    // The running or paused bar image.
    void setState(bool running);

    ui::Rect getViewFrame(int view, int state) const override;

protected:
    std::vector<std::pair<int, ui::View*>> numberedViews() const override;
    std::pair<int, ui::View*> watchedView() const override;
    // A layout can change the background's width, so the filled bar is computed again from the
    // stored share; otherwise it would keep the length of the previous state.
    void afterLayout() override { setProgress(m_progress); }

private:
    platform::RefPtr<ui::ImageView> m_fileTypeImage;
    platform::RefPtr<ui::Label> m_fileNameLabel;
    platform::RefPtr<ui::Label> m_speedLabel;
    platform::RefPtr<ui::ImageView> m_bgProgressView;
    platform::RefPtr<ui::ImageView> m_progressView;
    platform::RefPtr<ui::Label> m_fileSizeLabel;
    platform::RefPtr<ui::Label> m_elapsedTimeLabel;
    // Kept as a share, not a width, so it stays valid when the background is resized.
    float m_progress = 0;
};
