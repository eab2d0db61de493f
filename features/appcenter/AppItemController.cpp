/*
 * Shows one cell of the app grid and handles its clicks. The cell holds no app of its own: its
 * index attribute is looked up in AppCenterModel each time, and displayStatus turns the result
 * into the state that painting and clicks depend on. Deleting takes two steps, a request to the
 * window and its answer, after which the model and the box are both told. While an app installs,
 * paint and the animation timer keep each other going.
 */
#include "features/appcenter/AppItemController.h"

#include "engine/style/BuiltinImageStore.h"
#include "features/appcenter/AppBoxController.h"
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterModel.h"
#include "features/appcenter/AppItemLayout.h"
#include "features/elements/ElementHost.h"
#include "features/serverdata/ServerDataValues.h"
#include "port/window/CWebView.h"
#include "port/view/WindowView.h"
#include "port/pagefeatures/WindowPageFeatures.h"
#include <QFont>
#include <QFontMetrics>
#include <QPainter>
#include <QWebFrame>
#include <algorithm>

namespace {
// The bar has 8 frames, so one run takes about 0.8 seconds.
const double animationStepSeconds = 0.1;
// The app pictures the shell sets with the page images, by role.
constexpr int installPicture = BuiltinImageStore::AppItemImage0 + 1;
constexpr int failedPicture = BuiltinImageStore::AppItemImage0 + 2;
constexpr int waitingBar = BuiltinImageStore::AppItemImage0 + 3;
constexpr int barTrack = BuiltinImageStore::AppItemImage0 + 4;
constexpr int barMovingPart = BuiltinImageStore::AppItemImage0 + 5;
} // namespace

AppItemController::AppItemController(ElementHost& host, const QWebElement& element)
    : ElementController(host, element)
    , m_animationTimer(this, &AppItemController::onAnimationTimer)
{
}

AppItemController::~AppItemController()
{
    // A rebuild drops the item: no answer may reach it afterwards.
    if (CWebView* view = window())
        view->pageFeatures().forgetElementRequest(this);
}

void AppItemController::bound()
{
    // Items take the focus, so that a moved app can be focused.
    makeFocusable();
    setStyle(QStringLiteral("display"), QStringLiteral("inline-block"));
    setStyle(QStringLiteral("outline"), QStringLiteral("none"));
    setStyle(QStringLiteral("vertical-align"), QStringLiteral("top"));
}

// Null while the element is in no frame or the page has no window, so callers must test the
// result.
CWebView* AppItemController::window() const
{
    QWebFrame* frame = element().webFrame();
    return frame ? CWebView::windowForPage(frame->page()) : nullptr;
}

int AppItemController::unit(int length) const
{
    const CWebView* view = window();
    return appCenterUnit(length, view && view->view().zoom() > 0 ? view->view().zoom() : 1.0);
}

int AppItemController::index() const
{
    return intAttribute(QStringLiteral("index"));
}

// Looked up afresh on each call, because moving or removing apps changes what an index stands for.
// The add cell's -1 and an index past the end give null. Do not keep the pointer beyond a removal.
AppCenterItem* AppItemController::app() const
{
    return AppCenterModel::instance().itemAt(index());
}

// Climbs through the ancestors to the nearest vqappbox element; null when the cell stands outside
// one.
AppBoxController* AppItemController::box() const
{
    for (QWebElement up = element().parent(); !up.isNull(); up = up.parent()) {
        if (up.tagName().compare(QLatin1String("vqappbox"), Qt::CaseInsensitive) == 0)
            return host().controllerAs<AppBoxController>(up);
    }
    return nullptr;
}

// A cell without an index attribute shows as an added app, and index -1 is the cell for adding
// one. An index with no app behind it shows as failed. New is shown just like Ready.
int AppItemController::displayStatus() const
{
    if (!element().hasAttribute(QStringLiteral("index")))
        return AddedApp;
    if (index() == -1)
        return AddItem;
    const AppCenterItem* item = app();
    if (!item)
        return Failed;
    switch (item->status) {
    case AppCenterItem::Ready:
    case AppCenterItem::New:
        return item->kind == AppCenterItem::Listed ? ListedApp : AddedApp;
    case AppCenterItem::Installing:
        return Installing;
    case AppCenterItem::Waiting:
        return Waiting;
    default:
        return Failed;
    }
}

bool AppItemController::isRemovable() const
{
    if (!element().hasAttribute(QStringLiteral("index")) || index() == -1)
        return false;
    const AppCenterItem* item = app();
    // A cell whose app is gone from the model can still be removed. A failed app cannot, since the
    // model's cleanup timer takes it away.
    return !item || (item->deletable && item->status != AppCenterItem::Failed);
}

void AppItemController::attributeChanged(const QString& name)
{
    if (name == QLatin1String("vqappstatus") || name == QLatin1String("index"))
        repaint();
}

void AppItemController::layout(const ElementLayoutContext& context)
{
    (void)context;
    // The icon with a border on both sides, and below it room for the caption. When unit() returns
    // its argument unchanged, the cell is 98 + 10 = 108 wide and 98 + 20 + 5 + 10 = 133 high.
    const int width = unit(98) + 2 * unit(5);
    const int height = unit(98) + unit(20) + unit(5) + 2 * unit(5);
    int containerWidth = 0;
    const QWebElement parent = element().parent();
    if (!parent.isNull()) {
        // The computed style is text such as "12px"; without the unit it reads as 12, and text
        // that is not a number gives 0.
        const int paddingLeft = parent.styleProperty(QStringLiteral("padding-left"), QWebElement::ComputedStyle).remove(QStringLiteral("px")).toDouble();
        const int paddingRight = parent.styleProperty(QStringLiteral("padding-right"), QWebElement::ComputedStyle).remove(QStringLiteral("px")).toDouble();
        containerWidth = parent.geometry().width() - paddingLeft - paddingRight;
    }
    const AppItemMargins margins = appItemRowMargins(width, containerWidth, index(), unit(2), unit(8));
    setStyle(QStringLiteral("width"), QStringLiteral("%1px").arg(width));
    setStyle(QStringLiteral("height"), QStringLiteral("%1px").arg(height));
    setStyle(QStringLiteral("margin"), QStringLiteral("0px %1px %2px %3px").arg(margins.right).arg(unit(4)).arg(margins.left));
}

bool AppItemController::inDeleteCorner(const ElementEvent& event) const
{
    // The click point against the square from (-w/4, -w/4) with side 3w/4
    // at the item's top-left corner: the corner's delete mark.
    const QRect geometry = element().geometry();
    const int w = geometry.width();
    const int x = event.x - geometry.x();
    const int y = event.y - geometry.y();
    // For a cell 108 wide, start is -27 and side is 81, so offsets from -27 to 53 count on both
    // axes. The negative start lets the mark reach beyond the cell's edge.
    const int start = -(w / 4);
    const int side = 3 * w / 4;
    return x >= start && x < start + side && y >= start && y < start + side;
}

// In manage mode a click edits the grid and opens no app; otherwise it opens the app or the app
// center's page. The result says whether the click was dealt with here.
bool AppItemController::handleEvent(const ElementEvent& event)
{
    if (event.type != QLatin1String("click") || !element().webFrame())
        return false;
    const int status = displayStatus();
    const bool manage = element().attribute(QStringLiteral("vqappstatus")) == QLatin1String("manage");
    if (manage) {
        if (status == AddItem) {
            if (AppBoxController* container = box())
                container->leaveManageMode();
            openUrl(ServerDataValues::appCenterAddress());
            return true;
        }
        if (!isRemovable())
            return false;
        // Only the user's own tap asks: a script's click() requests nothing.
        if (event.trusted && inDeleteCorner(event)) {
            if (CWebView* view = window()) {
                // The app may be gone from the model; the request is then made with an empty name.
                const AppCenterItem* item = app();
                view->pageFeatures().postElementRequest(this, 4, item ? item->name : QString());
            }
        }
        // Also reached when the click missed the corner, so that a tap on an app in manage mode
        // does not open it.
        return true;
    }
    AppCenterItem* item = app();
    if ((status == ListedApp || status == AddedApp) && item) {
        openUrl(item->url);
        // Opening the app counts as reading it, so its unread number leaves the badge and the
        // total.
        AppCenterModel::instance().clearMessagesOf(index());
        return true;
    }
    if (status == AddItem) {
        openUrl(ServerDataValues::appCenterAddress());
        return true;
    }
    // Nothing opens for an installing or failed app, yet its click is still reported as handled; a
    // waiting app's click is not.
    return status == Installing || status == Failed;
}

void AppItemController::openUrl(const QString& address)
{
    QWebFrame* frame = element().webFrame();
    if (address.isEmpty() || !frame)
        return;
    host().followLink(frame, address);
}

void AppItemController::answerElementRequest(int type, int value)
{
    // Type 4 is the request handleEvent posts for a deletion, and only the value 1 goes through
    // with it.
    if (type != 4 || value != 1)
        return;
    AppBoxController* container = box();
    // Passing false marks this as the user's deletion, so a listed app is remembered as deleted.
    // removeAt changes the queue but leaves the box's cells alone, which is why the container is
    // told separately.
    AppCenterModel::instance().removeAt(index(), false);
    if (container)
        container->removeItems(1, false);
}

void AppItemController::onAnimationTimer(Timer<AppItemController>*)
{
    // Without a repaint the timer is not started again, so the animation ends by itself once the
    // app leaves Installing.
    if (displayStatus() != Installing)
        return;
    m_frame = m_frame >= 7 ? 0 : m_frame + 1;
    repaint();
}

// Draws from back to front: icon or state picture, night shade, progress bar, caption, unread
// badge. The shade must come before the bar and the text, or it would darken them too.
void AppItemController::paint(QPainter& painter, const QSize& box)
{
    (void)box;
    const BuiltinImageStore& pictures = BuiltinImageStore::instance();
    const int status = displayStatus();
    const AppCenterItem* item = app();
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);

    const QRect iconRect(unit(5), unit(5), unit(98), unit(98));
    // With unscaled lengths iconRect is 98 by 98 at (5, 5), and inner is 86 by 86 at (11, 8).
    const QRect inner = iconRect.adjusted(unit(6), unit(3), -unit(6), -unit(9));
    const bool hasBitmap = item && !item->iconBitmap().isNull();
    QImage picture;
    bool ownIcon = false;
    if (status == ListedApp || status == AddedApp) {
        if (item && !item->icon().isNull()) {
            picture = item->icon();
            ownIcon = true;
        } else if (item) {
            picture = pictures.image(BuiltinImageStore::AppItemDefaultIcon);
        }
    } else if (status == Installing || status == Waiting) {
        picture = pictures.image(installPicture);
    } else if (status == Failed) {
        picture = pictures.image(failedPicture);
    }
    // The app's bitmap wins over the picture chosen above and fills the whole icon square, while
    // other pictures keep to the inner one.
    if (hasBitmap && (status == ListedApp || status == AddedApp)) {
        painter.drawImage(iconRect, item->iconBitmap());
        ownIcon = true;
    } else if (!picture.isNull()) {
        painter.drawImage(inner, picture);
    }
    // Black at alpha 128 roughly halves the brightness. Only an app's own icon is shaded; the
    // default icon and the state pictures are not.
    if (host().nightSkin() && ownIcon)
        painter.fillRect(hasBitmap ? inner.adjusted(-1, -1, 1, 1) : inner, QColor(0, 0, 0, 128));

    if (status == Installing || status == Waiting) {
        // Centred across inner and set a little above its bottom. For the unscaled inner above, x
        // is 11 + 7 = 18 and y is 8 + 86 - 10 - 10 = 74.
        const QRect bar(inner.x() + (inner.width() - unit(71)) / 2, inner.y() + inner.height() - inner.height() / 8 - unit(10), unit(71), unit(10));
        const QImage track = pictures.image(barTrack);
        const QImage moving = pictures.image(barMovingPart);
        const QImage waiting = pictures.image(waitingBar);
        if (!track.isNull() && !moving.isNull() && !waiting.isNull()) {
            painter.save();
            // The moving part is as wide as the bar and is drawn shifted, so the clip cuts off
            // what sticks out at either end.
            painter.setClipRect(bar);
            if (status == Installing) {
                painter.drawImage(bar, track);
                // Unscaled, the shift runs from -35 at frame 0 to -35 + 62 = 27 at frame 7, so the
                // part travels from left to right.
                painter.drawImage(QRect(bar.x() - unit(71) / 2 + unit(71) * m_frame / 8, bar.y(), bar.width(), bar.height()), moving);
            } else {
                painter.drawImage(bar, waiting);
            }
            painter.restore();
        }
    }
    // Each paint starts just one step, and only if none is pending, so extra repaints do not speed
    // up the animation.
    if (status == Installing && !m_animationTimer.isActive())
        m_animationTimer.startOneShot(animationStepSeconds);

    // The caption under the icon, and the unread count on its corner.
    QFont font;
    // QFont needs a pixel size above 0, which a very small zoom might not give.
    font.setPixelSize(std::max(1, unit(16)));
    painter.setFont(font);
    // Dark on the start page's light ground; the navigation captions' grey at night.
    painter.setPen(host().nightSkin() ? QColor::fromRgba(0xff848b98) : QColor::fromRgba(0xff5a5348));
    // The add cell has no app, so a temporary item without a model supplies the caption for the
    // status.
    const QString caption = item ? item->caption(status) : AppCenterItem(nullptr).caption(status);
    const QRect captionRect(0, iconRect.bottom() + 1, iconRect.width() + 2 * unit(5), unit(20) + unit(5));
    painter.drawText(captionRect, Qt::AlignHCenter | Qt::AlignTop,
        QFontMetrics(font).elidedText(caption, Qt::ElideRight, captionRect.width()));
    const QString badge = (status == ListedApp || status == AddedApp) && item ? item->badge() : QString();
    if (!badge.isEmpty()) {
        const QFontMetrics metrics(font);
        const int h = metrics.height();
        // At least as wide as high, so a short number gets a circle: with h 20, text 8 wide gives
        // 20, and text 24 wide gives 24 + 10 = 34.
        const int w = std::max(h, metrics.horizontalAdvance(badge) + h / 2);
        const QRect mark(iconRect.right() - w, iconRect.top(), w, h);
        painter.setBrush(QColor(0xe0, 0x30, 0x30));
        painter.setPen(Qt::NoPen);
        painter.drawRoundedRect(mark, h / 2.0, h / 2.0);
        // The pen was switched off to draw the mark without an outline; text needs one again.
        painter.setPen(Qt::white);
        painter.drawText(mark, Qt::AlignCenter, badge);
    }
}
