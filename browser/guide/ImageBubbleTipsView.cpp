/*
 * Makes short-lived tip bubbles from a picture or from lines of text and fades them in and out. A
 * new bubble is already attached to the shared parent, if one is set; showing it may move it to
 * another place, then starts the fade and a one-shot timer. The timer leads to delayRelease, which
 * fades the bubble out, and on to hideFinished, which detaches it. The closures of the timer and
 * the fade hold the bubble, while s_last only points to it and has to be cleared in time.
 */
#include "browser/guide/ImageBubbleTipsView.h"

#include <cmath>

#include "foundation/languages/LanguageImpl.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Font.h"
#include "platform/ui/SystemSound.h"

namespace {
// Not held: the root view outlives every bubble.
ui::View* s_parent = nullptr;
ImageBubbleTipsView* s_last = nullptr;

constexpr unsigned kAllMargins = ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
                                 | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin;
} // namespace

ImageBubbleTipsView::ImageBubbleTipsView(const ui::Rect& frame) : ui::View(frame) { }

ImageBubbleTipsView::~ImageBubbleTipsView()
{
    // A newer bubble may have taken the place since, and its entry must stay.
    if (s_last == this)
        s_last = nullptr;
    if (m_releaseTimer)
        platform::RunLoop::main().cancelTimer(m_releaseTimer);
}

void ImageBubbleTipsView::setParentView(ui::View* view) { s_parent = view; }
ui::View* ImageBubbleTipsView::parentView() { return s_parent; }
ImageBubbleTipsView* ImageBubbleTipsView::lastBubbleTips() { return s_last; }

// Returned by reference so that it can be replaced; an empty player means silence, as showWithTime
// tests it.
ImageBubbleTipsView::SoundPlayer& ImageBubbleTipsView::soundPlayer()
{
    static SoundPlayer player = [](const QString& path) { ui::SystemSound::playOnce(path); };
    return player;
}

QString ImageBubbleTipsView::promptSoundPath()
{
    return bundlePath() + QLatin1Char('/') + QStringLiteral("res/Audios/%1").arg(QStringLiteral("PopVoice.wav"));
}

void ImageBubbleTipsView::placeLikeNew(ui::View* parent)
{
    const ui::Size size = frame().size();
    const ui::Size room = parent ? parent->bounds().size() : size;
    // Centred across and a quarter of its height above the middle: a 300 by 80 bubble in a 768 by
    // 1024 parent gets x = 234 and y = 472 - 20 = 452.
    setFrame(ui::Rect(std::round((room.width() - size.width()) / 2),
                      std::round((room.height() - size.height()) / 2 - size.height() / 4), size.width(), size.height()));
    setAutoresizingMask(kAllMargins);
}

platform::RefPtr<ImageBubbleTipsView> ImageBubbleTipsView::bubbleTipsWithImage(platform::RefPtr<ui::Image> image)
{
    // A missing image counts as size zero.
    const ui::Size size = image ? image->size() : ui::Size();
    auto bubble = platform::makeRef<ImageBubbleTipsView>(ui::Rect(ui::Point(), size));
    bubble->placeLikeNew(s_parent);
    auto picture = platform::makeRef<ui::ImageView>(image);
    picture->setFrame(bubble->bounds());
    picture->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    bubble->addSubview(picture);
    // Without a shared parent the bubble is returned detached, and the caller's reference is the
    // one that keeps it.
    if (s_parent)
        s_parent->addSubview(bubble);
    return bubble;
}

platform::RefPtr<ImageBubbleTipsView> ImageBubbleTipsView::bubbleTipsWithTexts(const QStringList& texts, bool canWarp)
{
    auto background = ui::Image::imageNamed(QStringLiteral("tips/bubble_tips_background.png"));
    // The caps of 21 and 14 keep the border of the picture unstretched at any bubble size.
    auto backgroundView = platform::makeRef<ui::ImageView>(background ? background->stretchableImage(21, 14) : nullptr);
    const ui::Font font = ui::Font::systemFontOfSize(15);
    std::vector<platform::RefPtr<ui::Label>> labels;
    double y = 20, lastY = 0, lastH = 0;
    bool any = false;
    for (const QString& text : texts) {
        // Wrapped text is measured at the label's width of 280; otherwise each text gets one line
        // of 20.
        const double h = canWarp ? font.sizeOfText(text, 280, ui::LineBreakMode::WordWrap, 0).height() : 20;
        auto label = platform::makeRef<ui::Label>(ui::Rect(10, y, 280, h));
        label->setText(text);
        label->setFont(font);
        label->setNumberOfLines(canWarp ? 0 : 1);
        if (canWarp)
            label->setLineBreakMode(ui::LineBreakMode::WordWrap);
        // Only texts that fit one line are centred; longer ones keep the label's default
        // alignment.
        if (h <= 20)
            label->setTextAlignment(ui::TextAlignment::Center);
        label->setTextColor(ui::whiteColor());
        label->setBackgroundColor(ui::clearColor());
        labels.push_back(label);
        lastY = y;
        lastH = h;
        any = true;
        // Whole steps with a gap of 10: a text 18.4 high at 20 puts the next one at 38 + 10 = 48.
        y = std::trunc(h + y) + 10;
    }
    // y has already moved past the last text, so its saved place is used: 36.8 high at 48 gives 84
    // + 20 = 104. A single line of 20 gives only 60 and is raised to 80.
    const double height = any ? std::max(80.0, std::trunc(lastH + lastY) + 20) : 80;
    auto bubble = platform::makeRef<ImageBubbleTipsView>(ui::Rect(0, 0, 300, height));
    bubble->placeLikeNew(s_parent);
    backgroundView->setFrame(bubble->bounds());
    backgroundView->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    bubble->addSubview(backgroundView);
    // Added after the background, so that the texts lie on top of it.
    for (auto& label : labels)
        bubble->addSubview(label);
    if (s_parent)
        s_parent->addSubview(bubble);
    return bubble;
}

ui::Label* ImageBubbleTipsView::addText(const QString& text, const ui::Rect& rect)
{
    auto label = platform::makeRef<ui::Label>(rect);
    label->setText(text);
    label->setBackgroundColor(ui::clearColor());
    label->setFont(ui::Font::systemFontOfSize(15));
    label->setTextAlignment(ui::TextAlignment::Center);
    addSubview(label);
    return label.get();
}

void ImageBubbleTipsView::showInParent(ui::View* view)
{
    if (view) {
        // The old superview may hold the last reference, so removing the bubble without this one
        // could destroy it.
        platform::RefPtr<ImageBubbleTipsView> keep(this);
        removeFromSuperview();
        placeLikeNew(view);
        view->addSubview(keep);
    }
    show();
}

void ImageBubbleTipsView::showInParent(ui::View* view, double space, double time)
{
    ui::View* parent = view ? view : s_parent;
    platform::RefPtr<ImageBubbleTipsView> keep(this);
    removeFromSuperview();
    if (parent) {
        const ui::Size room = parent->bounds().size();
        const ui::Size size = frame().size();
        const double x = std::round((room.width() - size.width()) / 2);
        // A positive space is the distance from the top, a negative one from the bottom, and one
        // near zero means the usual place. The edge measured from keeps a fixed margin when the
        // parent is resized.
        if (space > 0.001) {
            setFrame(ui::Rect(x, space, size.width(), size.height()));
            setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleBottomMargin);
        } else if (space < -0.001) {
            // Example: space -50 and a height of 80 in a parent 1024 high give y = 894, so the
            // bubble ends 50 above the bottom.
            setFrame(ui::Rect(x, room.height() + space - size.height(), size.width(), size.height()));
            setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin);
        } else {
            placeLikeNew(parent);
        }
        parent->addSubview(keep);
    }
    showWithTime(time);
}

void ImageBubbleTipsView::showWithTime(double seconds)
{
    setAlpha(0);
    ui::View::animate(1.0, [this] { setAlpha(1); });
    // When shown again, the earlier timer would otherwise hide the bubble too soon.
    if (m_releaseTimer)
        platform::RunLoop::main().cancelTimer(m_releaseTimer);
    // The timer keeps the bubble alive until it has faded out.
    platform::RefPtr<ImageBubbleTipsView> keep(this);
    // The extra second covers the fade-in: with 3 seconds the timer fires at 4 and the bubble is
    // gone at about 5.
    m_releaseTimer = platform::RunLoop::main().addOneShot(seconds + 1, [keep] {
        // This timer has fired, so a later hide must not cancel its old number.
        keep->m_releaseTimer = 0;
        keep->delayRelease();
    });
    s_last = this;
    if (soundPlayer())
        soundPlayer()(promptSoundPath());
}

void ImageBubbleTipsView::delayRelease()
{
    setAlpha(1);
    platform::RefPtr<ImageBubbleTipsView> keep(this);
    // The completion holds the bubble until the fade is over, after the timer's own reference has
    // gone.
    ui::View::animate(1.0, [this] { setAlpha(0); }, [keep](bool) { keep->hideFinished(); });
}

void ImageBubbleTipsView::hideFinished()
{
    if (s_last == this)
        s_last = nullptr;
    removeFromSuperview();
}

// Takes the bubble off at once, without the fade of delayRelease.
void ImageBubbleTipsView::hide()
{
    if (m_releaseTimer)
        platform::RunLoop::main().cancelTimer(m_releaseTimer);
    m_releaseTimer = 0;
    hideFinished();
}
