#pragma once
#include "platform/ui/controls/AlertView.h"
#include "platform/ui/controls/NavigationController.h"
#include "platform/ui/controls/SegmentedControl.h"

#include <QString>

class DownloadViewController;
class FileViewController;
class SystemWebView;

// The download panel: a form sheet whose navigation bar switches between the
// download list and the file list, and which opens files in viewers pushed
// onto its own stack (full screen while one is shown).
class FileDownload : public ui::NavigationController, public ui::NavigationControllerDelegate {
public:
    static constexpr int SegmentTag = 100;
    // Extension kinds: 0 unsupported, 1 video, 2 audio, 3 pdf, 4 text,
    // 5 picture, 6 page, 7 package.
    static int fileKindForPath(const QString& path);

    explicit FileDownload(platform::RefPtr<DownloadViewController> downloads);
    ~FileDownload() override;

    void setDownloadController(DownloadViewController* controller) { m_downloadController = controller; }
    FileViewController* fileController() const { return m_fileController.get(); }
    ui::SegmentedControl* segmentedControl() const { return m_segment.get(); }
    ui::AlertView* lastNotice() const { return m_notice.get(); }

    void segmentValueChanged();
    void openFile(const QString& path);
    void showVideoOrAudio(const QString& path);
    void showPdf(const QString& path);
    void showPicture(const QString& path);
    void showTextOrPDF(const QString& path);

    void loadView() override;
    void willShowViewController(ui::NavigationController&, ui::ViewController& shown, bool animated) override;
    void didShowViewController(ui::NavigationController&, ui::ViewController& shown, bool animated) override;

private:
    bool isListPage(const ui::ViewController& page) const;
    void presentAgain(ui::ModalPresentationStyle style);
    void notice(const char* key);
    void pollPlayback();
    void playbackDidFinish();

    platform::RefPtr<FileViewController> m_fileController;
    DownloadViewController* m_downloadController = nullptr;
    DownloadViewController* m_downloads = nullptr;
    platform::RefPtr<ui::SegmentedControl> m_segment;
    platform::RefPtr<ui::AlertView> m_notice;
    // The player page while it is shown, and its page of ours.
    platform::RefPtr<ui::ViewController> m_player;
    platform::RefPtr<SystemWebView> m_playerView;
    QString m_playerPage;
};
