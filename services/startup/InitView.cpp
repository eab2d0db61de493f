/*
 * Builds the splash from three subviews over the launch image and moves the bar with a repeating
 * run-loop timer. chooseImage() sets the view's own frame and layout() places the subviews from
 * that image's size, so they run in this order at construction and on rotation. The progress is
 * kept as a number and not in the views, so a new layout shows the same fill.
 */
#include "services/startup/InitView.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Application.h"
#include "platform/ui/Label.h"
#include <algorithm>

namespace {

// The caps are half the image's size, e.g. 10 for a width of 20, so the middle stretches and the
// ends keep their shape. Null when the image is missing.
ui::RefPtr<ui::Image> stretchable(const char* name)
{
    ui::RefPtr<ui::Image> image = ui::Image::imageNamed(QLatin1String(name));
    if (!image)
        return nullptr;
    return image->stretchableImage(int(image->size().width() / 2), int(image->size().height() / 2));
}

bool portrait()
{
    return ui::isPortrait(ui::Application::shared().statusBarOrientation());
}

} // namespace

InitView::InitView()
{
    chooseImage();
    setUserInteractionEnabled(true);
    setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_bgProgressView = ui::makeRef<ui::ImageView>(stretchable("init_progress_bg.png"));
    m_progressView = ui::makeRef<ui::ImageView>(stretchable("init_progress_fill.png"));
    m_label = ui::makeRef<ui::Label>();
    m_label->setBackgroundColor(ui::clearColor());
    m_label->setText(LanguageImpl::localizedString(QStringLiteral("Initializing")));
    m_label->setTextAlignment(ui::TextAlignment::Center);
    m_label->setTextColor(QColor::fromRgbF(1.0, 0.9333, 0.8196, 1.0));
    m_label->setFont(ui::Font::systemFontOfSize(12));
    addSubview(m_bgProgressView);
    addSubview(m_progressView);
    addSubview(m_label);
    layout();
    // The callback holds a bare this, so the destructor has to cancel the timer.
    m_timer = platform::RunLoop::main().addTimer(0.1, 0.1, [this] { timerCallback(); });
}

InitView::~InitView()
{
    stopAnimation();
}

void InitView::chooseImage()
{
    ui::RefPtr<ui::Image> launch = ui::Image::imageNamed(portrait() ? QStringLiteral("Default-Portrait.png")
                                                                     : QStringLiteral("Default-Landscape.png"));
    setImage(launch);
    if (launch)
        setFrame(ui::Rect(ui::Point(0, 0), launch->size()));
}

void InitView::layout()
{
    const ui::Size size = image() ? image()->size() : ui::Size();
    // For a 320 by 480 portrait image the bar lands at x 20, y 270 and the text at y 246.
    const double y = size.height() - (portrait() ? 210 : 124);
    const double x = size.width() / 2 - barWidth / 2;
    m_bgProgressView->setFrame(ui::Rect(x, y, barWidth, barHeight));
    // Past 1 the bar stays full; it never grows beyond its track.
    m_progressView->setFrame(ui::Rect(x, y, barWidth * std::min(m_progress, 1.0f), barHeight));
    m_label->setFrame(ui::Rect(x, y - 24, barWidth, 12));
}

void InitView::timerCallback()
{
    m_progress += 0.05f;
    // Twenty steps of 0.05 add up to a little more than 1 in floats: the
    // twentieth tick still fills the bar, later ones leave it full.
    if (m_progress > 1.05f)
        return;
    ui::Rect fill = m_bgProgressView->frame();
    fill.setWidth(fill.width() * std::min(m_progress, 1.0f));
    m_progressView->setFrame(fill);
}

void InitView::sizeChanged()
{
    chooseImage();
    layout();
}

void InitView::stopAnimation()
{
    if (m_timer) {
        platform::RunLoop::main().cancelTimer(m_timer);
        // Zeroing the id lets the destructor call this again after an explicit stop.
        m_timer = 0;
    }
}
