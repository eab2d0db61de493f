/*
 * Floats a small panel with page-up, move and page-down buttons over the page area. Global.launch
 * builds it at its saved place, and a later panel message shows or hides it. Touching the move
 * button records a starting point and frame, from which the drag handler computes each new
 * position. Dragging saves the frame as fractions of the area, and placeFor turns these back into
 * a position when the panel is next built. The other two buttons post commands to the page
 * manager.
 */
#include "browser/pageturn/PageTurnViewController.h"

#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/ui/Event.h"
#include "platform/ui/UserDefaults.h"

namespace {
const QString kLocationKey = QStringLiteral("PageTurn_Location");
const QString kShowKey = QStringLiteral("ShowPageTurnBtn");

platform::RefPtr<ui::Image> themed(const char* name)
{
    return ui::Image::imageNamed(QLatin1String(name));
}
} // namespace

PageTurnViewController::PageTurnViewController() = default;

// The panel sits in a view this class doesn't own, so it has to be taken out explicitly.
PageTurnViewController::~PageTurnViewController()
{
    if (m_view)
        m_view->removeFromSuperview();
}

void PageTurnViewController::registerControllerClass()
{
    GlobalController::registerControllerClass(QStringLiteral("PageTurn"),
        [] { return platform::RefPtr<IVqController>(new PageTurnViewController()); });
}

void PageTurnViewController::handleMessage(const CommandMessage& message)
{
    const QString command = message.command();
    if (command == QLatin1String("Global.launch")) {
        createView();
        // createView may have found no page area, so the view can still be null here and in the
        // branch below.
        if (m_view)
            m_view->setHidden(!ui::UserDefaults::standard().boolForKey(kShowKey));
    } else if (command == QLatin1String("Any.showHidePanel")) {
        if (m_view)
            m_view->setHidden(!message.get<bool>(QStringLiteral("showOrHide")));
    }
}

ui::View* PageTurnViewController::pageArea() const
{
    GlobalController* bus = GlobalController::instance();
    return bus ? AppChrome::getPageBackgroundView() : nullptr;
}

// Keeps the distance to the nearer edge when the area changes size. A stored x of 0.8 and width of
// 0.1 has its centre at 0.85, so the right edge counts: 0.9 of 400 puts it at 360, of 800 at 720.
// With nothing stored the panel touches the right edge, centred at a quarter of the height.
ui::Rect PageTurnViewController::placeFor(const QString& stored, ui::Size area)
{
    const double w = area.width(), h = area.height();
    double x = w - kWidth, y = h * 0.25 - kHeight / 2;
    if (!stored.isEmpty()) {
        const ui::Rect r = ui::rectFromString(stored);
        x = r.x() + r.width() / 2 < 0.5 ? r.x() * w : (r.x() + r.width()) * w - kWidth;
        y = r.y() + r.height() / 2 < 0.5 ? r.y() * h : (r.y() + r.height()) * h - kHeight;
        x = std::min(x, w - kWidth);
        y = std::min(y, h - kHeight);
    }
    return ui::Rect(x, y, kWidth, kHeight);
}

// Does nothing when the panel exists, so a repeated launch message adds no second one.
void PageTurnViewController::createView()
{
    ui::View* area = pageArea();
    if (m_view || !area)
        return;
    m_view = platform::makeRef<ui::View>(placeFor(ui::UserDefaults::standard().stringForKey(kLocationKey), area->bounds().size()));
    m_view->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleRightMargin
                                | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    if (auto background = themed("flip/flip_btn_bg.png"))
        m_view->layer()->setContents(background);
    area->addSubview(m_view);

    const struct {
        int tag;
        double y;
        const char* normal;
        const char* pressed;
    } buttons[] = {
        { PageUp, 7.5, "flip/flip_btn_pageup_nor.png", "flip/flip_btn_pageup_press.png" },
        { Move, 52.5, "flip/flip_btn_move_nor.png", nullptr },
        { PageDown, 97.5, "flip/flip_btn_pagedown_nor.png", "flip/flip_btn_pagedown_press.png" },
    };
    for (const auto& b : buttons) {
        auto button = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(8, b.y, 33, 33));
        button->setTag(b.tag);
        button->setImage(themed(b.normal), ui::ControlStateNormal);
        if (b.pressed)
            button->setImage(themed(b.pressed), ui::ControlStateHighlighted);
        if (b.tag == Move) {
            m_moveButton = button.get();
            button->addAction(ui::ControlEventTouchDown, [this](ui::Control&, ui::Event* e) { buttonTouchesDownCallback(e); });
            // Dragging outside is included because the finger easily leaves the small button while
            // the panel follows.
            button->addAction(ui::ControlEventTouchDragInside | ui::ControlEventTouchDragOutside,
                              [this](ui::Control&, ui::Event* e) { dragButtonCallback(e); });
        } else {
            button->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& sender, ui::Event*) { buttonTouchesUpCallback(sender); });
        }
        m_view->addSubview(button);
    }
}

// Gives the touch in coordinates of the page area, not of the panel: the panel moves during the
// drag, and its own coordinates would shift along.
bool PageTurnViewController::moveTouch(ui::Event* event, ui::View*& area, ui::Point& touch) const
{
    area = pageArea();
    if (!event || !area)
        return false;
    const ui::TouchList touches = event->touchesForView(m_moveButton);
    if (touches.empty())
        return false;
    touch = touches.front()->locationInView(area);
    return true;
}

void PageTurnViewController::buttonTouchesDownCallback(ui::Event* event)
{
    ui::View* area = nullptr;
    if (!moveTouch(event, area, m_touchDownPoint))
        return;
    m_touchDownFrame = m_view->frame();
}

void PageTurnViewController::dragButtonCallback(ui::Event* event)
{
    ui::View* area = nullptr;
    ui::Point touch;
    if (!moveTouch(event, area, touch))
        return;
    const double w = area->bounds().width(), h = area->bounds().height();
    const double width = m_view->frame().width(), height = m_view->frame().height();
    // Computed from the touch-down values, not from the last step, so clamping loses nothing. With
    // the frame at 300 and a touch moving from 310 to 250, x becomes 240.
    double x = m_touchDownFrame.x() + (touch.x() - m_touchDownPoint.x());
    if (x > w - width)
        x = w - width;
    if (x < 0)
        x = 0;
    double y = m_touchDownFrame.y() + (touch.y() - m_touchDownPoint.y());
    if (y < 0)
        y = 0;
    else if (y > h - height)
        y = h - height;
    m_view->setFrame(ui::Rect(x, y, m_touchDownFrame.width(), m_touchDownFrame.height()));
    // Fractions fit any later area size: x 240 in a width of 400 is stored as 0.6.
    ui::UserDefaults::standard().setObject(ui::stringFromRect(ui::Rect(x / w, y / h, width / w, height / h)), kLocationKey);
}

void PageTurnViewController::buttonTouchesUpCallback(ui::Control& sender)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    if (sender.tag() == PageUp)
        bus->postMessage(CommandMessage::make(QStringLiteral("PageManager.PageUp")), QStringLiteral("PageManager"));
    else if (sender.tag() == PageDown)
        bus->postMessage(CommandMessage::make(QStringLiteral("PageManager.PageDown")), QStringLiteral("PageManager"));
}
