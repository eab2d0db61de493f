/*
 * Builds and runs a side panel whose buttons slide out from a handle and post commands on the bus.
 * Two flags, folded and handle at the top, decide the y positions, the handle images and which
 * touches the panel takes. A touch down stops the fold timer and, on the handle, records where a
 * drag starts. The release then toggles the panel or ends the drag, and an open panel gets a new
 * timer. The handle's end and the panel's place are saved as they change and read back by the
 * constructor.
 */
#include "browser/quickpanel/QuickPanelView.h"

#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/Event.h"
#include "platform/ui/UserDefaults.h"

namespace {
// Stores a rect string whose y and height are fractions of the page area's height; x and width are
// written as 0.
const QString kLocationKey = QStringLiteral("QuickPanelLocation");
const QString kLayoutTopKey = QStringLiteral("FoldBtnLayoutTop");

platform::RefPtr<ui::Image> themed(const char* name)
{
    return name ? ui::Image::imageNamed(QLatin1String(name)) : nullptr;
}

// A null disabled name means no image is set for that state. The command is the message a tap
// posts, the target the receiver name given with it.
struct ButtonSpec {
    const char* normal;
    const char* pressed;
    const char* disabled;
    const char* command;
    const char* target;
};

// Indexed by tag; tags 2 and 3 are one button in its two states.
const ButtonSpec kButtons[] = {
    {},
    { "quick_toolbar/quick_toolbar_icon_fresh_nor.png", "quick_toolbar/quick_toolbar_icon_fresh_press.png", nullptr,
      "PageManager.refresh", "PageManager" },
    { "toolbar/top_toolbar_icon_fullscreen_nor.png", "toolbar/top_toolbar_icon_fullscreen_select.png", nullptr,
      "Rezud.fullScreen", "Rezud" },
    { "quick_toolbar/quick_toolbar_icon_fullscreen_exit_nor.png", "quick_toolbar/quick_toolbar_icon_fullscreen_exit_press.png",
      nullptr, "Rezud.normalScreen", "Rezud" },
    { "quick_toolbar/quick_toolbar_icon_newtab_nor.png", "quick_toolbar/quick_toolbar_icon_newtab_press.png", nullptr,
      "Global.addNewPage", "PageManager" },
    { "quick_toolbar/quick_toolbar_icon_closetab_nor.png", "quick_toolbar/quick_toolbar_icon_closetab_press.png",
      "quick_toolbar/quick_toolbar_icon_closetab_disable.png", "PageManager.closeCurrentPage", "PageManager" },
    { "toolbar/top_toolbar_icon_backwards_nor.png", "toolbar/top_toolbar_icon_backwards_press.png",
      "toolbar/top_toolbar_icon_backwards_disable.png", "PageManager.backward", "PageManager" },
};

// Keeps x and the size, so a part moved vertically stays on the side where mirrorParts put it.
ui::Rect withY(const ui::Rect& r, double y) { return ui::Rect(r.x(), y, r.width(), r.height()); }
} // namespace

// The passed frame only stands in for the page area's size when there is no page area; the panel
// computes its own frame.
QuickPanelView::QuickPanelView(const ui::Rect& frame) : ui::View(frame)
{
    m_bFoldBtnLayoutTop = ui::UserDefaults::standard().boolForKey(kLayoutTopKey);
    ui::View* area = pageArea();
    const double W = area ? area->bounds().width() : frame.width();
    const double H = area ? area->bounds().height() : frame.height();
    double y = H / 2;
    const QString stored = ui::UserDefaults::standard().stringForKey(kLocationKey);
    if (!stored.isEmpty()) {
        const ui::Rect r = ui::rectFromString(stored);
        // A panel whose middle lay in the upper half keeps its top fraction, otherwise its bottom
        // fraction. Saved at y 500 in an area 1000 high, it holds 0.5 and 0.33, so the middle is
        // 0.665; in an area 700 high the bottom goes to 0.83 * 700 = 581 and y becomes 251.
        y = r.y() + r.height() / 2 < 0.5 ? r.y() * H : (r.y() + r.height()) * H - kHeight;
    }
    setFrame(ui::Rect(W - kWidth, y, kWidth, kHeight));

    const bool top = m_bFoldBtnLayoutTop;
    auto background = themed("quick_toolbar/quick_toolbar_bg.png");
    // The backdrop grows from 65 to the full height on unfolding, so its image has to stretch
    // vertically.
    m_bgView = platform::makeRef<ui::ImageView>(background ? background->stretchableImage(0, 20) : nullptr);
    m_bgView->setFrame(ui::Rect(0, top ? 0 : kFlip, kWidth, 65));
    addSubview(m_bgView);

    const bool fullScreen = GlobalController::instance() && AppChrome::isFullScreen();
    for (int tag : { Reload, FullScreen, NewPage, ClosePage, Back }) {
        // A panel built while the app is full screen starts with the button that leaves it.
        const int shown = tag == FullScreen && fullScreen ? NormalScreen : tag;
        auto button = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(20, foldedButtonY(), 32, 32));
        button->setTag(shown);
        setButtonImages(*button, shown);
        button->setHidden(true);
        button->addAction(ui::ControlEventTouchDown, [this](ui::Control& s, ui::Event* e) { buttonTouchesDown(s, e); });
        button->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& s, ui::Event*) { buttonCallback(s); });
        addSubview(button);
        m_buttons.push_back(button);
    }

    m_bgDelimiter = platform::makeRef<ui::ImageView>(themed("quick_toolbar/quick_toolbar_delimiter.png"));
    const ui::Size line = m_bgDelimiter->image() ? m_bgDelimiter->image()->size() : ui::Size();
    m_bgDelimiter->setFrame(ui::Rect(kWidth - line.width(), top ? 58 : 271, line.width(), line.height()));
    m_bgDelimiter->setHidden(true);
    addSubview(m_bgDelimiter);

    m_bgChunk = platform::makeRef<ui::ImageView>(themed("quick_toolbar/quick_toolbar_chunk.png"));
    const ui::Size grip = m_bgChunk->image() ? m_bgChunk->image()->size() : ui::Size();
    m_bgChunk->setFrame(ui::Rect(11, top ? 26.5 : 291.5, grip.width(), grip.height()));
    addSubview(m_bgChunk);

    m_foldButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(11, top ? 9 : 274, 53, 47));
    m_foldButton->setTag(Handle);
    setHandleImages();
    m_foldButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) { foldButtonTouchUpCallback(); });
    m_foldButton->addAction(ui::ControlEventTouchDown, [this](ui::Control& s, ui::Event* e) { buttonTouchesDown(s, e); });
    m_foldButton->addAction(ui::ControlEventTouchDragInside | ui::ControlEventTouchDragOutside,
                            [this](ui::Control&, ui::Event* e) { foldButtonDragCallback(e); });
    m_foldButton->addAction(ui::ControlEventTouchUpOutside | ui::ControlEventTouchCancel,
                            [this](ui::Control&, ui::Event*) { foldButtonTouchCancelCallback(); });
    addSubview(m_foldButton);

    setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    m_nType = int(ui::UserDefaults::standard().integerForKey(QStringLiteral("QuickPanelLayoutLeft")));
    // Comes last because mirroring needs the handle, grip, delimiter and buttons in place.
    if (m_nType == 1)
        LayoutLeft();
}

QuickPanelView::~QuickPanelView()
{
    cancelFoldTimer();
}

ui::View* QuickPanelView::pageArea() const
{
    GlobalController* bus = GlobalController::instance();
    return bus ? AppChrome::getPageBackgroundView() : nullptr;
}

// Both full-screen tags share slot 2, so the later tags move down by one: NewPage 4 gives slot 3
// and Back 6 gives slot 5.
int QuickPanelView::slotOf(int tag)
{
    return tag <= FullScreen ? tag : tag == NormalScreen ? 2 : tag - 1;
}

// Matches the current tag, so the full-screen button is found under 2 or 3, whichever state it
// shows. The handle is not in the list and gives null.
ui::Button* QuickPanelView::button(int tag) const
{
    for (const auto& b : m_buttons) {
        if (b->tag() == tag)
            return b.get();
    }
    return nullptr;
}

void QuickPanelView::setButtonImages(ui::Button& button, int tag)
{
    const ButtonSpec& spec = kButtons[tag];
    button.setImage(themed(spec.normal), ui::ControlStateNormal);
    button.setImage(themed(spec.pressed), ui::ControlStateHighlighted);
    if (spec.disabled)
        button.setImage(themed(spec.disabled), ui::ControlStateDisabled);
}

// The two image pairs swap with the handle's end: folded at the bottom and unfolded at the top
// both show the "open" pair. Call it after either flag changes.
void QuickPanelView::setHandleImages()
{
    const bool open = m_bPanelFolded != m_bFoldBtnLayoutTop;
    m_foldButton->setImage(themed(open ? "quick_toolbar/quick_toolbar_open_nor.png" : "quick_toolbar/quick_toolbar_close_nor.png"),
                           ui::ControlStateNormal);
    m_foldButton->setImage(themed(open ? "quick_toolbar/quick_toolbar_open_select.png" : "quick_toolbar/quick_toolbar_close_press.png"),
                           ui::ControlStateHighlighted);
}

// Replaces a pending timer, so at most one runs. The callback holds a reference, which keeps the
// panel alive until the timer fires or is cancelled.
void QuickPanelView::startFoldTimer(double seconds)
{
    cancelFoldTimer();
    platform::RefPtr<QuickPanelView> keep(this);
    m_foldTimer = platform::RunLoop::main().addOneShot(seconds, [keep] {
        // Cleared first, so that foldPanel does not cancel a timer that has already fired.
        keep->m_foldTimer = 0;
        keep->foldPanel();
    });
}

void QuickPanelView::cancelFoldTimer()
{
    if (m_foldTimer)
        platform::RunLoop::main().cancelTimer(m_foldTimer);
    m_foldTimer = 0;
}

// Starts no fold timer itself; a caller that wants the panel to close again must start one.
void QuickPanelView::unfoldPanel()
{
    m_bPanelFolded = false;
    setHandleImages();
    ui::View::animate(0.3, [this] {
        for (const auto& b : m_buttons) {
            b->setFrame(withY(b->frame(), slotY(slotOf(b->tag()))));
            b->setAlpha(1);
            b->setHidden(false);
        }
        m_bgDelimiter->setHidden(false);
        m_bgView->setFrame(ui::Rect(0, 0, kWidth, kHeight));
    });
}

// The flag changes before the animation, so pointInside lets touches through to the page while the
// buttons are still fading. They are hidden once the animation ends.
void QuickPanelView::foldPanel()
{
    m_bPanelFolded = true;
    setHandleImages();
    m_bgDelimiter->setHidden(true);
    platform::RefPtr<QuickPanelView> keep(this);
    ui::View::animate(0.3, [this] {
        for (const auto& b : m_buttons) {
            b->setFrame(withY(b->frame(), foldedButtonY()));
            b->setAlpha(0);
        }
        m_bgView->setFrame(ui::Rect(0, m_bFoldBtnLayoutTop ? 0 : kFlip, kWidth, 65));
    }, [keep](bool) {
        // A panel unfolded meanwhile keeps its buttons.
        if (!keep->m_bPanelFolded)
            return;
        for (const auto& b : keep->m_buttons)
            b->setHidden(true);
    });
    // Folding by a tap on the handle must not leave a timer behind to fold the panel again.
    cancelFoldTimer();
}

// Lays out the folded state only: the backdrop shrinks to 65 and the buttons go behind the handle.
// The flag is set first because foldedButtonY and setHandleImages read it. The panel's own frame
// stays, so the handle jumps by kFlip on screen unless the caller shifts the panel the other way.
void QuickPanelView::layoutFolded(bool top)
{
    m_bFoldBtnLayoutTop = top;
    m_bgView->setFrame(ui::Rect(m_bgView->frame().x(), top ? 0 : kFlip, kWidth, 65));
    m_foldButton->setFrame(withY(m_foldButton->frame(), top ? 9 : 274));
    m_bgChunk->setFrame(withY(m_bgChunk->frame(), top ? 26.5 : 291.5));
    m_bgDelimiter->setFrame(withY(m_bgDelimiter->frame(), top ? 58 : 271));
    for (const auto& b : m_buttons)
        b->setFrame(withY(b->frame(), foldedButtonY()));
    setHandleImages();
    ui::UserDefaults::standard().setBool(top, kLayoutTopKey);
}

void QuickPanelView::LayoutFoldBtnTop() { layoutFolded(true); }
void QuickPanelView::LayoutFoldBtnBottom() { layoutFolded(false); }

// Reflects the centers about the panel's middle: a button at x 20, 32 wide, has its center at 36,
// which becomes 30. A second call undoes the first, so call it once per change of side.
void QuickPanelView::mirrorParts()
{
    std::vector<ui::View*> parts { m_foldButton.get(), m_bgChunk.get(), m_bgDelimiter.get() };
    for (const auto& b : m_buttons)
        parts.push_back(b.get());
    for (ui::View* part : parts) {
        const ui::Point c = part->center();
        part->setCenter(ui::Point(kWidth - c.x(), c.y()));
    }
}

// Expects the parts in their right-side places and leaves m_nType to the caller.
void QuickPanelView::LayoutLeft()
{
    setFrame(ui::Rect(0, frame().y(), kWidth, kHeight));
    m_bgView->setTransform(ui::scaleTransform(-1, 1));
    m_bgDelimiter->setTransform(ui::scaleTransform(-1, 1));
    mirrorParts();
    setAutoresizingMask(ui::AutoresizingFlexibleRightMargin | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
}

void QuickPanelView::LayoutRight()
{
    ui::View* area = pageArea();
    // With no page area the panel keeps its present right edge.
    const double W = area ? area->bounds().width() : frame().right();
    setFrame(ui::Rect(W - kWidth, frame().y(), kWidth, kHeight));
    m_bgView->setTransform(ui::AffineTransform());
    m_bgDelimiter->setTransform(ui::AffineTransform());
    mirrorParts();
    setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
}

// Does nothing when the button already shows the exit state, since no button then has the
// FullScreen tag.
void QuickPanelView::ShowFullScreenBtn()
{
    ui::Button* b = button(FullScreen);
    if (!b)
        return;
    setButtonImages(*b, NormalScreen);
    b->setTag(NormalScreen);
}

void QuickPanelView::SetBtnEnable(int tag, bool enable)
{
    if (ui::Button* b = button(tag))
        b->setEnabled(enable);
}

bool QuickPanelView::pointInside(ui::Point point, ui::Event*) const
{
    if (!ui::Rect(0, 0, bounds().width(), bounds().height()).contains(point))
        return false;
    // The part beyond the 65 high handle square. With the handle at the bottom, a folded panel
    // refuses a point at y 100 but takes one at y 300.
    const ui::Rect buttonArea = m_bFoldBtnLayoutTop ? ui::Rect(0, 65, kWidth, kFlip) : ui::Rect(0, 0, kWidth, kFlip);
    return !buttonArea.contains(point) || !m_bPanelFolded;
}

void QuickPanelView::buttonTouchesDown(ui::Control& sender, ui::Event* event)
{
    // Keeps the panel from folding under the finger.
    cancelFoldTimer();
    if (&sender != m_foldButton.get() || !event)
        return;
    ui::View* area = pageArea();
    const ui::TouchList touches = event->touchesForView(m_foldButton.get());
    if (touches.empty() || !area)
        return;
    // Measured in the page area, which stays still while the panel moves with the finger.
    m_touchDownPoint = touches.front()->locationInView(area);
    m_touchDownFrame = frame();
}

// Moves the panel by the finger's distance from the touch down. A folded panel also swaps the
// handle's end at the limits, so that the handle can reach both the top and the bottom of the page
// area.
void QuickPanelView::foldButtonDragCallback(ui::Event* event)
{
    ui::View* area = pageArea();
    const ui::TouchList touches = event && area ? event->touchesForView(m_foldButton.get()) : ui::TouchList();
    if (touches.empty()) {
        m_bDragged = false;
        return;
    }
    m_bDragged = true;
    const ui::Point touch = touches.front()->locationInView(area);
    double y = m_touchDownFrame.y() + (touch.y() - m_touchDownPoint.y());
    bool clampTop = true;
    if (m_bPanelFolded) {
        bool flipped = false;
        if (y < 0) {
            if (m_bFoldBtnLayoutTop) {
                y = 0;
                clampTop = false;
            } else {
                LayoutFoldBtnTop();
                // The shift cancels the handle's jump: at y -10 the bottom handle shows at -10 +
                // 274 = 264, and at y 255 the top handle shows at 255 + 9 = 264.
                y += kFlip;
                flipped = true;
            }
        } else if (y > kFlip && m_bFoldBtnLayoutTop) {
            LayoutFoldBtnBottom();
            y -= kFlip;
            flipped = true;
        }
        if (flipped) {
            // Later moves count from the flipped place; with the old start the next event would
            // compute a y from before the flip.
            m_touchDownFrame = withY(m_touchDownFrame, y);
            m_touchDownPoint = touch;
        }
    }
    if (clampTop) {
        const double H = area->bounds().height();
        // The outer max wins in an area lower than the panel, which then sits at 0.
        y = std::max(0.0, std::min(y, H - m_touchDownFrame.height()));
    }
    setFrame(ui::Rect(m_touchDownFrame.x(), y, m_touchDownFrame.width(), m_touchDownFrame.height()));
    const double H = area->bounds().height();
    // Saved on each drag event, in the form the constructor reads.
    ui::UserDefaults::standard().setObject(ui::stringFromRect(ui::Rect(0, y / H, 0, m_touchDownFrame.height() / H)), kLocationKey);
}

void QuickPanelView::foldButtonTouchUpCallback()
{
    // The release of a drag is not a tap, so the panel keeps its state and only the timer stopped
    // by the touch down starts again.
    if (m_bDragged) {
        m_bDragged = false;
        if (!m_bPanelFolded)
            startFoldTimer(kFoldDelay);
        return;
    }
    if (!m_bPanelFolded) {
        foldPanel();
        return;
    }
    // Above the panel there is room for the buttons, so the handle goes to the bottom and they
    // unfold upward. A panel at y 300 moves to 35 and the handle stays at 309.
    if (frame().y() > kFlip && m_bFoldBtnLayoutTop) {
        LayoutFoldBtnBottom();
        setFrame(withY(frame(), frame().y() - kFlip));
    }
    unfoldPanel();
    startFoldTimer(kUnfoldedFoldDelay);
}

// A release outside the handle or a cancelled touch ends the drag without toggling the panel.
void QuickPanelView::foldButtonTouchCancelCallback()
{
    m_bDragged = false;
    if (!m_bPanelFolded)
        startFoldTimer(kFoldDelay);
}

void QuickPanelView::buttonCallback(ui::Control& sender)
{
    const int tag = sender.tag();
    // Also keeps the table index in range; entry 0 is empty.
    if (tag < Reload || tag > Back)
        return;
    if (GlobalController* bus = GlobalController::instance())
        bus->postMessage(CommandMessage::make(QLatin1String(kButtons[tag].command)), QLatin1String(kButtons[tag].target));
    if (tag == FullScreen || tag == NormalScreen) {
        auto& b = static_cast<ui::Button&>(sender);
        // Taken from the tag read before posting, so the result holds even if handling the message
        // has already called ShowFullScreenBtn.
        const int next = tag == FullScreen ? NormalScreen : FullScreen;
        setButtonImages(b, next);
        b.setTag(next);
    }
    startFoldTimer(kFoldDelay);
}
