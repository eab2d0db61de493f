/*
 * Lays out one page card and turns touches on it into requests to its delegate. A touch remembers
 * where the card and finger started, moves shift the card by the finger's travel, and the end of
 * the touch decides between closing, springing back and a tap. The card stores no page number: it
 * looks itself up in the delegate's list whenever it needs one. While a finger is down, the
 * surrounding scroll view is kept from scrolling.
 */
#include "browser/switcher/ThumbnailGroupView.h"

#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/controls/ScrollView.h"

namespace {
// Without a bus the answer is portrait, so a card can be laid out before the bus exists.
bool portrait()
{
    GlobalController* bus = GlobalController::instance();
    return !bus || AppChrome::inPortrait();
}
} // namespace

ThumbnailGroupView::ThumbnailGroupView(const ui::Rect& frame) : ui::View(frame)
{
    setBackgroundColor(ui::clearColor());
    m_titleLabel = platform::makeRef<ui::Label>(getViewFrame(Title));
    m_titleLabel->setBackgroundColor(ui::clearColor());
    m_titleLabel->setFont(ui::Font::systemFontOfSize(18));
    m_titleLabel->setTextColor(ui::whiteColor());
    m_titleLabel->setTextAlignment(ui::TextAlignment::Center);
    m_titleLabel->setShadowColor(ui::blackColor());
    m_titleLabel->setShadowOffset(ui::Size(0, -1));
    m_urlLabel = platform::makeRef<ui::Label>(getViewFrame(Address));
    m_urlLabel->setBackgroundColor(ui::clearColor());
    m_urlLabel->setFont(ui::Font::systemFontOfSize(14));
    m_urlLabel->setTextColor(ui::rgba(156, 156, 156));
    m_urlLabel->setOpaque(true);
    m_urlLabel->setTextAlignment(ui::TextAlignment::Center);
    m_urlLabel->setShadowColor(ui::blackColor());
    m_urlLabel->setShadowOffset(ui::Size(0, -1));
    m_bgImageView = platform::makeRef<ui::ImageView>(ui::Image::imageNamed(QStringLiteral("thumb_window/thumb_back_bg.png")));
    m_bgImageView->setFrame(getViewFrame(Frame));
    m_snapshotImageView = platform::makeRef<ui::ImageView>(getViewFrame(Snapshot));
    m_closeButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, getViewFrame(Close));
    m_closeButton->setImage(ui::Image::imageNamed(QStringLiteral("thumb_window/thumb_close.png")), ui::ControlStateNormal);
    m_closeButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) { buttonCallback(); });
    for (ui::View* part : std::initializer_list<ui::View*> { m_titleLabel.get(), m_urlLabel.get(), m_bgImageView.get(),
                                                             m_snapshotImageView.get(), m_closeButton.get() })
        addSubview(platform::RefPtr<ui::View>(part));
}

ThumbnailGroupView::~ThumbnailGroupView()
{
    platform::RunLoop::main().cancelPerforms(this);
}

// Frames are in the card's own coordinates. The snapshot sits 8 points inside the picture frame on
// every side: in portrait 250 - 16 = 234 wide and 329 - 16 = 313 high. The close button starts at
// a negative x, so it sticks out past the card's left edge.
ui::Rect ThumbnailGroupView::getViewFrame(int part)
{
    const bool p = portrait();
    switch (part) {
    case Title:
        return p ? ui::Rect(28, 0, 200, 18) : ui::Rect(43, 0, 256, 18);
    case Address:
        return p ? ui::Rect(28, 21, 200, 14) : ui::Rect(43, 21, 256, 14);
    case Frame:
        return p ? ui::Rect(3, 42, 250, 329) : ui::Rect(2, 42, 338, 240);
    case Snapshot:
        return p ? ui::Rect(11, 50, 234, 313) : ui::Rect(10, 50, 322, 224);
    case Close:
        return p ? ui::Rect(-9, 30, 39, 39) : ui::Rect(-10, 30, 39, 39);
    default:
        return ui::Rect();
    }
}

void ThumbnailGroupView::sizeChanged()
{
    m_titleLabel->setFrame(getViewFrame(Title));
    m_urlLabel->setFrame(getViewFrame(Address));
    m_bgImageView->setFrame(getViewFrame(Frame));
    m_snapshotImageView->setFrame(getViewFrame(Snapshot));
    if (m_closeButton)
        m_closeButton->setFrame(getViewFrame(Close));
}

void ThumbnailGroupView::removeCloseButton()
{
    // Without the button a card can't be closed by dragging either: touchesEnded tests for it and
    // springs the card back.
    if (m_closeButton)
        m_closeButton->removeFromSuperview();
    m_closeButton = nullptr;
}

std::string ThumbnailGroupView::clickSelector(int index)
{
    return "clickPage:" + std::to_string(index);
}

// Gives -1 without a delegate or when the card is not in its list; callers then do nothing.
int ThumbnailGroupView::indexInDelegate() const
{
    if (!m_delegate)
        return -1;
    const auto& cards = m_delegate->viewArray();
    for (size_t i = 0; i < cards.size(); ++i) {
        if (cards[i].get() == this)
            return int(i);
    }
    return -1;
}

ui::ScrollView* ThumbnailGroupView::strip() const
{
    return dynamic_cast<ui::ScrollView*>(superview());
}

void ThumbnailGroupView::buttonCallback()
{
    const int index = indexInDelegate();
    if (index >= 0)
        m_delegate->closePage(index);
}

void ThumbnailGroupView::touchesBegan(const ui::TouchList& touches, ui::Event&)
{
    if (touches.empty())
        return;
    m_moved = false;
    m_touchDownFrame = frame();
    // Measured in the superview, not in the card, because the card itself moves with the finger.
    m_touchDownPoint = touches.front()->locationInView(superview());
    if (ui::ScrollView* s = strip()) {
        s->setScrollEnabled(false);
        s->bringSubviewToFront(this);
    }
}

void ThumbnailGroupView::touchesMoved(const ui::TouchList& touches, ui::Event&)
{
    if (touches.empty())
        return;
    // There is no minimum distance: a single move event makes the touch a drag, and it no longer
    // counts as a tap.
    m_moved = true;
    const ui::Point p = touches.front()->locationInView(superview());
    // Always worked out from the starting frame, so errors don't add up. A card at (50, 0) touched
    // at (100, 200) and dragged to (110, 150) lands at (60, -50).
    setFrame(m_touchDownFrame.translated(p - m_touchDownPoint));
}

void ThumbnailGroupView::touchesEnded(const ui::TouchList& touches, ui::Event&)
{
    ui::ScrollView* s = strip();
    // Comes before the early returns, otherwise the strip could stay locked after the touch.
    if (s)
        s->setScrollEnabled(true);
    if (touches.empty() || !m_delegate)
        return;
    ui::Touch* touch = touches.front();
    platform::RefPtr<ThumbnailGroupView> keep(this);
    if (m_moved) {
        const ui::Point p = touch->locationInView(superview());
        const ui::Rect moved = m_touchDownFrame.translated(p - m_touchDownPoint);
        setFrame(moved);
        ui::View* panel = m_delegate->bgView();
        // The centre of the snapshot decides, in the panel's coordinates. With a panel 700 high, a
        // centre at 710 closes the page and one at 690 springs back.
        const double y = panel ? m_snapshotImageView->convertPointToView(m_snapshotImageView->bounds().center(), panel).y() : 0;
        const double panelHeight = panel ? panel->bounds().height() : 0;
        if (m_closeButton && panel && (y < 0 || y > panelHeight)) {
            // Upwards the card stops one card height above the strip's origin, so a height of 371
            // gives y = -371; downwards it stops at the strip's height.
            const double to = y < 0 ? -moved.height() : (s ? s->bounds().height() : 0);
            // The completion holds a reference, so the card is still alive when the animation ends
            // and it asks to be closed.
            ui::View::animate(0.3, [this, moved, to] { setFrame(ui::Rect(moved.x(), to, moved.width(), moved.height())); },
                              [keep](bool) { keep->buttonCallback(); });
        } else {
            const ui::Rect back = m_touchDownFrame;
            ui::View::animate(0.3, [this, back] { setFrame(back); });
        }
        return;
    }
    const int index = indexInDelegate();
    if (index < 0)
        return;
    // The delayed tap captures this pointer and the index, not the card.
    ThumbnailGroupViewDelegate* delegate = m_delegate;
    if (touch->tapCount() >= 2) {
        // The first tap has already queued a click under this delegate and name, for example
        // "clickPage:3"; both must match for the second tap to withdraw it.
        platform::RunLoop::main().cancelPerforms(delegate, clickSelector(index));
        delegate->doubleClickPage(index);
    } else {
        // The 0.2 s wait leaves time for a second tap to cancel the single one.
        platform::RunLoop::main().performAfter(delegate, clickSelector(index), 0.2, [delegate, index] { delegate->clickPage(index); });
    }
}
