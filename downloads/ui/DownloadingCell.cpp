/*
 * Builds the row for an unfinished download and computes its frames for each row state. The base
 * class gets four numbered views through numberedViews and their places through getViewFrame. The
 * filled bar is left out of that set, because its width depends on the progress as well as on the
 * background's width.
 */
#include "downloads/ui/DownloadingCell.h"

#include "downloads/ui/DownloadCellLook.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

using downloadcell::greyText;
using downloadcell::label;
using downloadcell::stretchable;

DownloadingCell::DownloadingCell(const QString& reuseIdentifier)
    : DownloadListCell(reuseIdentifier)
    , m_fileTypeImage(platform::makeRef<ui::ImageView>(nullptr))
    , m_fileNameLabel(label(ui::Rect(64, 8, 365, 18), 18, ui::blackColor()))
    , m_speedLabel(label(ui::Rect(422, 8, 100, 16), 16, greyText(), ui::TextAlignment::Right))
    , m_bgProgressView(platform::makeRef<ui::ImageView>(stretchable(QStringLiteral("progress/progress_bg.png"), 10, 4)))
    , m_progressView(platform::makeRef<ui::ImageView>(stretchable(QStringLiteral("progress/progress_pause.png"), 5, 4)))
    , m_fileSizeLabel(label(ui::Rect(64, 43, 280, 16), 16, greyText()))
    , m_elapsedTimeLabel(label(ui::Rect(422, 43, 100, 16), 16, greyText(), ui::TextAlignment::Right))
{
    m_fileTypeImage->setFrame(ui::Rect(14, 18, 32, 32));
    m_bgProgressView->setFrame(ui::Rect(64, 29, 458, 9));
    // Starts at zero width, matching the initial m_progress of 0.
    m_progressView->setFrame(ui::Rect(64, 29, 0, 9));
    // The order matters: the background goes in before the filled bar, which would otherwise be
    // covered by it.
    for (ui::View* view : std::initializer_list<ui::View*> { m_fileTypeImage.get(), m_fileNameLabel.get(), m_speedLabel.get(),
             m_bgProgressView.get(), m_progressView.get(), m_fileSizeLabel.get(), m_elapsedTimeLabel.get() })
        contentView()->addSubview(platform::RefPtr<ui::View>(view));
}

void DownloadingCell::setProgress(float progress)
{
    m_progress = progress;
    ui::Rect frame = m_progressView->frame();
    // Measured from the background's present width: 0.25 fills 114.5 of 458 in state 0, but 106.5
    // of 426 in state 1.
    frame.setWidth(m_bgProgressView->bounds().width() * progress);
    m_progressView->setFrame(frame);
}

void DownloadingCell::setState(bool running)
{
    m_progressView->setImage(stretchable(running ? QStringLiteral("progress/progress_ing.png")
                                                 : QStringLiteral("progress/progress_pause.png"), 5, 4));
}

ui::Rect DownloadingCell::getViewFrame(int view, int state) const
{
    // Any state other than 0 and 1 uses the last column, so the index stays inside the array.
    const int column = state == 0 ? 0 : state == 1 ? 1 : 2;
    const double shift[3] = { 0, 32, 77 };
    switch (view) {
    // The bar and the name keep their left edge and get narrower, while speed and time move left
    // at full width. The right edges stay in line: in state 1 the bar ends at 64 + 426 = 490 and
    // the speed label at 390 + 100 = 490.
    case BarBackground: return ui::Rect(64, 29, 458 - shift[column], 9);
    case NameLabel: return ui::Rect(64, 8, 365 - shift[column], 18);
    case SpeedLabel: return ui::Rect(422 - shift[column], 8, 100, 16);
    case ElapsedTimeLabel: return ui::Rect(422 - shift[column], 43, 100, 16);
    default: return ui::Rect();
    }
}

std::vector<std::pair<int, ui::View*>> DownloadingCell::numberedViews() const
{
    return { { BarBackground, m_bgProgressView.get() }, { NameLabel, m_fileNameLabel.get() },
        { SpeedLabel, m_speedLabel.get() }, { ElapsedTimeLabel, m_elapsedTimeLabel.get() } };
}

std::pair<int, ui::View*> DownloadingCell::watchedView() const
{
    return { SpeedLabel, m_speedLabel.get() };
}
