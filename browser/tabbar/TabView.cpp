/*
 * Lays out overlapping tabs in a scrolling strip with an add button fixed at the right, and
 * reports taps to the delegate. The order of the item list decides each tab's place, and one plain
 * pointer marks the current tab. Inserting and removing change the list first, then the frames,
 * the scroll area and the offset. The content width is read from the last tab's frame, so the
 * offset can be worked out only after frames and scroll size are set. Redrawing a tab as active
 * also raises it above its neighbours.
 */
#include "browser/tabbar/TabView.h"

#include <algorithm>
#include <cmath>

#include "platform/ui/Event.h"
#include "platform/ui/Touch.h"

using platform::RefPtr;

namespace {
// Positions are cut to whole points so that tab pictures do not blur between pixels.
double whole(double v) { return std::trunc(v); }
} // namespace

TabView::TabView(const ui::Rect& frame)
    : ui::View(frame)
{
    const double W = frame.width(), H = frame.height();
    m_tabScroll = platform::makeRef<ui::ScrollView>(ui::Rect(0, 0, W, H));
    m_tabScroll->setAutoresizesSubviews(true);
    m_tabScroll->setShowsHorizontalScrollIndicator(false);
    m_tabScroll->setScrollsToTop(false);
    addSubview(m_tabScroll);

    // Tabs being closed slide out inside this clipping view. It takes no touches, so it does not
    // block the tabs.
    m_inactiveBarView = platform::makeRef<ui::View>(ui::Rect(0, 0, W, H - 2));
    m_inactiveBarView->setClipsToBounds(true);
    m_inactiveBarView->setUserInteractionEnabled(false);
    m_tabScroll->addSubview(m_inactiveBarView);

    m_addButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect(W - 46, 0, 46, 38));
    m_addButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control&, ui::Event*) {
        if (delegate)
            delegate->addAction();
    });
    m_addButtonBackground = platform::makeRef<ui::ImageView>(ui::Rect(W - 98, 0, 98, 38));
    m_addButtonBackground->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin);
    // The background goes in before the button, so the button is drawn over it.
    addSubview(m_addButtonBackground);
    addSubview(m_addButton);

    m_tabItems.reserve(15);
    m_startTimer = platform::RunLoop::main().addOneShot(1.0, [this] {
        // The id is cleared once the timer fires, so that the destructor does not cancel a timer
        // that is already done.
        m_startTimer = 0;
        adgustFrame();
    });
}

TabView::~TabView()
{
    // The timer's callback holds a plain pointer to this view and must not fire after it is gone.
    if (m_startTimer)
        platform::RunLoop::main().cancelTimer(m_startTimer);
}

void TabView::setFrame(const ui::Rect& frame)
{
    ui::View::setFrame(frame);
    // The scroll view does not exist until the constructor has made it, and the layout needs it.
    if (m_tabScroll)
        adgustFrame();
}

TabViewItem* TabView::getItem(int index) const
{
    if (index < 0 || index >= int(m_tabItems.size()))
        return nullptr;
    return m_tabItems[size_t(index)].get();
}

int TabView::getIndexByItem(const TabViewItem* item) const
{
    for (size_t i = 0; i < m_tabItems.size(); ++i) {
        if (m_tabItems[i].get() == item)
            return int(i);
    }
    // getItem answers -1 with null, so the result can be passed on without a check of its own.
    return -1;
}

TabViewItem* TabView::itemOfPart(const ui::View& part) const
{
    for (const auto& item : m_tabItems) {
        if (item->bkButton.get() == &part || item->btnClose.get() == &part)
            return item.get();
    }
    return nullptr;
}

// Neighbours share the overlap, so the step is the width less the overlap. With tabs 244 wide and
// an overlap of 20, tab 3 starts at 224 x 3 = 672 and ends at 916.
ui::Rect TabView::calcItemFrame(int index) const
{
    const double width = whole(m_itemSize.width());
    return ui::Rect(whole((width - overlapping) * index), 0, width, m_itemSize.height());
}

double TabView::calcScrollContentWidth() const
{
    if (m_tabItems.empty())
        return 0;
    return whole(m_tabItems.back()->frame().right());
}

void TabView::drawItem(TabViewItem& item, bool active)
{
    item.setActive(active);
    item.bkButton->setBackgroundImage(active ? activeBkImage : inactiveBkImage, ui::ControlStateNormal);
    // The active tab uses the same picture when pressed, so pressing it shows no change.
    item.bkButton->setBackgroundImage(active ? activeBkImage : highlightBkImage, ui::ControlStateHighlighted);
    item.label->setTextColor(active ? ui::blackColor() : ui::whiteColor());
    // The selected tab overlaps both neighbours.
    if (active && item.superview() == m_tabScroll.get())
        m_tabScroll->bringSubviewToFront(&item);
}

void TabView::insertItem(RefPtr<TabViewItem> item, int index, bool animated)
{
    // An index of -1 or past the end appends; anything below -1 is refused.
    if (!item || index < -1)
        return;
    if (index == -1 || index > int(m_tabItems.size()))
        index = int(m_tabItems.size());
    // The first tab's size becomes the size of every slot, whatever size later tabs arrive with.
    if (m_itemSize.width() <= 0)
        m_itemSize = item->frame().size();
    m_tabItems.insert(m_tabItems.begin() + index, item);
    const ui::Rect place = calcItemFrame(index);
    item->setFrame(place);
    item->iconBkView->setImage(iconBkImage);
    TabViewItem* raw = item.get();
    item->bkButton->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& sender, ui::Event* event) { selectAction(sender, event); });
    item->btnClose->addAction(ui::ControlEventTouchUpInside, [this](ui::Control& sender, ui::Event*) { closeAction(sender); });

    m_tabScroll->addSubview(item);
    if (item->active()) {
        // The former current tab is drawn inactive first, so that two tabs never look selected.
        if (m_currentItem && m_currentItem != raw)
            drawItem(*m_currentItem, false);
        m_currentItem = raw;
        drawItem(*raw, true);
    } else {
        drawItem(*raw, false);
    }
    item->btnClose->setImage(closeImage, ui::ControlStateNormal);
    item->btnClose->setImage(closeHighlightImage, ui::ControlStateHighlighted);
    if (closeImage) {
        const ui::Rect old = item->btnClose->frame();
        const ui::Size size = closeImage->size();
        // Centres the picture in a height of 21: one 15 high moves down by (21 - 15) / 2 = 3.
        item->btnClose->setFrame(ui::Rect(old.x(), old.y() + (21 - size.height()) / 2, size.width(), size.height()));
    }
    // The new tab was added on top of the others, so the current one has to be raised again.
    if (m_currentItem)
        m_tabScroll->bringSubviewToFront(m_currentItem);
    bringSubviewToFront(m_addButtonBackground.get());
    bringSubviewToFront(m_addButton.get());

    adgustScrollSize();
    if (raw->active())
        visibleToItem(raw, animated);

    if (animated) {
        // The tab starts one full height lower and slides up: at a height of 38 it goes from y =
        // 38 to y = 0.
        ui::Rect below = place;
        below.translate(0, place.height());
        item->setFrame(below);
        RefPtr<ui::View> strip;
        if (raw->active() && activeBkImage) {
            // The active tab's bottom row stays drawn while it slides in.
            strip = platform::makeRef<ui::View>(ui::Rect(place.x(), place.bottom() - 1, place.width(), 1));
            strip->setClipsToBounds(true);
            strip->setUserInteractionEnabled(false);
            auto row = platform::makeRef<ui::ImageView>(activeBkImage);
            // The window is one point high, so the picture is shifted up to show its last row: a
            // height of 38 gives y = -37.
            row->setFrame(ui::Rect(0, 1 - place.height(), place.width(), place.height()));
            strip->addSubview(row);
            m_tabScroll->addSubview(strip);
        }
        ui::View::beginAnimations(QStringLiteral("insetTabItem"));
        ui::View::setAnimationDuration(0.3);
        if (strip)
            ui::View::setAnimationDidStop([strip](const QString&, bool, void*) { strip->removeFromSuperview(); });
        item->setFrame(place);
        ui::View::commitAnimations();
    }
    layoutTabItemsFromIndex(index + 1, animated);
}

// The tabs before the index keep their frames, so callers pass the first position that has
// changed.
void TabView::layoutTabItemsFromIndex(int index, bool animated)
{
    if (animated) {
        ui::View::beginAnimations(QString());
        ui::View::setAnimationDuration(0.3);
    }
    for (int i = std::max(0, index); i < int(m_tabItems.size()); ++i)
        m_tabItems[size_t(i)]->setFrame(calcItemFrame(i));
    if (animated)
        ui::View::commitAnimations();
}

void TabView::removeItem(TabViewItem* item, int newSelectedIndex, bool animated)
{
    removeItemByIndex(getIndexByItem(item), newSelectedIndex, animated);
}

void TabView::removeItemByIndex(int index, int newSelectedIndex, bool animated)
{
    if (index < 0 || index >= int(m_tabItems.size()))
        return;
    // This reference keeps the tab alive after it leaves the list, until the slide has ended.
    RefPtr<TabViewItem> item = m_tabItems[size_t(index)];
    m_tabItems.erase(m_tabItems.begin() + index);
    // The current pointer does not own its tab, so it must not go on pointing at one that is
    // leaving.
    if (m_currentItem == item.get())
        m_currentItem = nullptr;
    // The new index counts in the list after the removal. Closing tab 2 of four with a new index
    // of 2 selects the former tab 3.
    if (TabViewItem* selected = newSelectedIndex >= 0 ? getItem(newSelectedIndex) : nullptr) {
        if (m_currentItem && m_currentItem != selected)
            drawItem(*m_currentItem, false);
        m_currentItem = selected;
        drawItem(*selected, true);
    }
    layoutTabItemsFromIndex(index, animated);
    if (animated) {
        drawItem(*item, false);
        const ui::Rect place = item->frame();
        m_inactiveBarView->addSubview(item); // clipped two points above the strip's bottom
        item->setFrame(place);
        ui::View::beginAnimations(QStringLiteral("removeTabItem"));
        ui::View::setAnimationDuration(0.3);
        // The strip may go before the slide ends: then nothing is left to tidy.
        ui::View::setAnimationDidStop(m_lifetime.guard([this, item](const QString&, bool, void*) {
            item->removeFromSuperview();
            adgustScrollSize();
            if (m_currentItem && !m_currentItem->active())
                drawItem(*m_currentItem, true);
        }));
        ui::Rect down = place;
        down.translate(0, place.height());
        item->setFrame(down);
        ui::View::commitAnimations();
    } else {
        item->removeFromSuperview();
        adgustScrollSize();
    }
    if (m_currentItem)
        visibleToItem(m_currentItem, animated);
}

void TabView::setCurrentItem(int index, bool animated)
{
    TabViewItem* item = getItem(index);
    // Selecting the current tab again does nothing, so it causes no redraw or scroll.
    if (!item || item == m_currentItem)
        return;
    if (m_currentItem)
        drawItem(*m_currentItem, false);
    m_currentItem = item;
    drawItem(*item, true);
    visibleToIndex(index, animated);
}

void TabView::visibleToItem(TabViewItem* item, bool animated)
{
    visibleToIndex(getIndexByItem(item), animated);
}

// Scrolls just far enough to show the tab clear of the fade. In a strip 768 wide with five tabs of
// 244, tab 4 spans 896 to 1140 and the clear width is 670. From offset 0, its right edge lies
// beyond that, so the offset becomes 896 + 244 - 670 = 470.
void TabView::visibleToIndex(int index, bool animated)
{
    TabViewItem* item = getItem(index);
    if (!item)
        return;
    const double V = whole(m_tabScroll->bounds().width()) - fadeOverlap();
    const double X = whole(item->frame().x());
    const double O = whole(m_tabScroll->contentOffset().x());
    double offset = O;
    if (X < O)
        offset = X;
    else if (item->frame().right() - O > V)
        offset = X + whole(item->frame().width()) - V;
    offset = std::min(offset, m_tabScroll->contentSize().width() - whole(m_tabScroll->bounds().width()));
    // Content narrower than the scroll view makes the upper limit negative, so the clamp to 0
    // comes last.
    offset = std::max(offset, 0.0);
    if (offset != m_tabScroll->contentOffset().x())
        m_tabScroll->setContentOffset(ui::Point(offset, m_tabScroll->contentOffset().y()), animated);
}

double TabView::fadeOverlap() const
{
    // Only a strip that scrolls reaches under the add button's fade.
    const double scrollRight = m_tabScroll->frame().right();
    const double fadeLeft = m_addButtonBackground->frame().x();
    return calcScrollContentWidth() > m_tabScroll->frame().width() && scrollRight > fadeLeft ? whole(scrollRight - fadeLeft) : 0;
}

void TabView::adgustScrollSize()
{
    const double W = bounds().width(), H = bounds().height();
    const double content = calcScrollContentWidth();
    ui::Rect bar = m_inactiveBarView->frame();
    bar.setWidth(content);
    m_inactiveBarView->setFrame(bar);
    // The scroll area ends 15 points inside the add button.
    const double limit = W - (m_addButton->frame().width() - 15);
    ui::Rect scroll = m_tabScroll->frame();
    // In a strip 768 wide the limit is 768 - 31 = 737. Narrower content gets a scroll view of its
    // own width, which leaves the rest of the strip free for touches; wider content gets 737.
    scroll.setWidth(content < limit ? content : W - 31);
    scroll.setHeight(H);
    // The frame is set before the content size because fadeOverlap reads it. With content 916 wide
    // the overlap is 737 - 670 = 67 and the size 983, so at the largest offset, 246, the last tab
    // ends at 670, where the fade begins.
    m_tabScroll->setFrame(scroll);
    // Room after the last tab, so that the strip scrolls it, close button
    // and all, out from under the fade.
    m_tabScroll->setContentSize(ui::Size(content + fadeOverlap(), m_tabScroll->bounds().height()));
}

// The button has no resizing mask, so it is moved back to the right edge here when the width
// changes.
void TabView::layoutAddButton(bool)
{
    ui::Rect frame = m_addButton->frame();
    frame.moveLeft(bounds().width() - frame.width());
    m_addButton->setFrame(frame);
    bringSubviewToFront(m_addButtonBackground.get());
    bringSubviewToFront(m_addButton.get());
}

void TabView::adgustFrame()
{
    // The scroll size comes first, because the offset that shows the current tab is limited by it.
    adgustScrollSize();
    if (m_currentItem)
        visibleToItem(m_currentItem, true);
    layoutAddButton(false);
}

void TabView::selectAction(ui::Control& sender, ui::Event* event)
{
    TabViewItem* item = itemOfPart(sender);
    if (!item || !delegate)
        return;
    bool second = false;
    // Without an event the tap counts as single and selects the tab.
    if (event) {
        for (const auto& touch : event->allTouches())
            second = second || touch->tapCount() == 2;
    }
    // A double tap closes the tab; its first tap selected it.
    if (second)
        delegate->closeAction(*item);
    else
        delegate->selectAction(*item);
}

void TabView::closeAction(ui::Control& sender)
{
    if (TabViewItem* item = itemOfPart(sender); item && delegate)
        delegate->closeAction(*item);
}

void TabView::touchesBegan(const ui::TouchList& touches, ui::Event&)
{
    for (const auto& touch : touches) {
        if (touch->tapCount() == 2 && delegate) {
            delegate->addAction();
            // Returning at once means that two double-tapping fingers ask for one new page, not
            // two.
            return;
        }
    }
}
