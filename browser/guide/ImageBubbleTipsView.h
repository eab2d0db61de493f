#pragma once
#include <QStringList>
#include <functional>

#include "platform/core/RunLoop.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// A short-lived bubble with a picture or lines of text: it fades in over a
// second, stays, fades out and removes itself, with the prompt sound.
class ImageBubbleTipsView : public ui::View {
public:
    static platform::RefPtr<ImageBubbleTipsView> bubbleTipsWithImage(platform::RefPtr<ui::Image> image);
    static platform::RefPtr<ImageBubbleTipsView> bubbleTipsWithTexts(const QStringList& texts, bool canWarp);
    ~ImageBubbleTipsView() override;

    ui::Label* addText(const QString& text, const ui::Rect& rect);
    void show() { showWithTime(1.0); }
    void showInParent(ui::View* view);
    void showInParent(ui::View* view, double space) { showInParent(view, space, 1.0); }
    void showInParent(ui::View* view, double space, double time);
    void showWithTime(double seconds);
    // Takes the bubble away at once (a newer tip replaces it).
    void hide();

    static void setParentView(ui::View* view);
    static ui::View* parentView();
    static ImageBubbleTipsView* lastBubbleTips();

    // Plays the prompt sound file once (the platform's system sound; tests replace it).
    using SoundPlayer = std::function<void(const QString& path)>;
    static SoundPlayer& soundPlayer();
    static QString promptSoundPath();

    explicit ImageBubbleTipsView(const ui::Rect& frame);

private:
    void placeLikeNew(ui::View* parent);
    void delayRelease();
    void hideFinished();

    platform::RunLoop::TimerId m_releaseTimer = 0;
    bool m_gone = false;
};
