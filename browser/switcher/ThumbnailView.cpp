/*
 * Shows the open pages as a row of cards and turns taps, swipes and page-control changes into
 * commands for the page manager. The constructor builds the panel, the scroll strip and the cards,
 * then registers the view to receive new snapshots. The manager owns the page count and the active
 * index, so the handlers send it a command and read its state back before they redraw. Card places
 * depend on the panel's position, so placePanel has to run before slotFrame is used. Leaving goes
 * through exit, which fades the view out before it posts the message to hide it.
 */
#include "browser/switcher/ThumbnailView.h"

#include "browser/pages/PageManager.h"
#include "browser/pages/WebProperty.h"
#include "browser/root/AppChrome.h"
#include "foundation/bus/GlobalController.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Event.h"
#include "platform/ui/controls/ScrollMotion.h"

namespace {
// Without a bus the answer is portrait, which agrees with the 768 by 1024 frame the constructor
// falls back to.
bool portrait()
{
    GlobalController* bus = GlobalController::instance();
    return !bus || AppChrome::inPortrait();
}

PageManager* pages() { return PageManager::current(); }
int pageCount() { return pages() ? pages()->pageCount() : 0; }
int currentIndex() { return pages() ? pages()->currentPageIndex() : -1; }

void sendToPageManager(const QString& command, int index, bool withAnimation)
{
    GlobalController* bus = GlobalController::instance();
    if (!bus)
        return;
    auto message = CommandMessage::make(command);
    message->set(QStringLiteral("index"), index);
    if (withAnimation)
        message->set(QStringLiteral("animation"), false);
    bus->sendMessage(message, QStringLiteral("PageManager"));
}

platform::RefPtr<ui::Image> cardFrame(const char* name)
{
    auto image = ui::Image::imageNamed(QLatin1String(name));
    return image ? image->stretchableImage(15, 15) : nullptr;
}
} // namespace

ThumbnailView::ThumbnailView()
{
    GlobalController* bus = GlobalController::instance();
    ui::View* root = bus ? bus->theView() : nullptr;
    setFrame(root ? root->bounds() : ui::Rect(0, 0, 768, 1024));
    setBackgroundColor(ui::rgba(0, 0, 0, 0.5));

    m_bgImageView = platform::makeRef<ui::ImageView>(ui::Rect());
    addSubview(m_bgImageView);
    m_scrollView = platform::makeRef<ui::ScrollView>(bounds());
    m_scrollView->setBackgroundColor(ui::clearColor());
    m_scrollView->setDelegate(this);
    m_scrollView->setDecelerationRate(ui::ScrollMotion::FastDecelerationRate);
    addSubview(m_scrollView);
    // This button covers the whole strip and goes in before the cards, so they lie on top of it
    // and it gets the touches that miss them.
    m_contentButton = platform::makeRef<ui::Button>(ui::ButtonType::Custom, ui::Rect());
    m_contentButton->setTag(kContentButtonTag);
    m_contentButton->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    m_contentButton->addAction(ui::ControlEventTouchDown, [this](ui::Control&, ui::Event* e) { click(e); });
    m_scrollView->addSubview(m_contentButton);
    m_pageControl = platform::makeRef<ui::PageControl>(ui::Rect());
    m_pageControl->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin);
    m_pageControl->setNumberOfPages(pageCount());
    m_pageControl->setCurrentPage(currentIndex());
    m_pageControl->addAction(ui::ControlEventValueChanged, [this](ui::Control&, ui::Event*) { pageControlValueChanged(); });
    addSubview(m_pageControl);
    placePanel();
    layoutStrip();

    m_curBgImage = cardFrame("thumb_window/thumb_cur_bg.png");
    m_backBgImage = cardFrame("thumb_window/thumb_back_bg.png");
    createGroupViews();

    setAlpha(0);
    ui::View::animate(0.3, [this] { setAlpha(1); });
    if (pages())
        pages()->setInfo_delegate(this);
}

ThumbnailView::~ThumbnailView()
{
    // With several base classes, the address of the delegate base can differ from the object's
    // own, so the cast selects the address to cancel by.
    platform::RunLoop::main().cancelPerforms(static_cast<ThumbnailGroupViewDelegate*>(this));
    // Another object may have registered since, and its registration must stay.
    if (pages() && pages()->info_delegate() == this)
        pages()->setInfo_delegate(nullptr);
    m_scrollView->setDelegate(nullptr);
    for (const auto& card : m_viewArray)
        card->setDelegate(nullptr);
}

// Three cards span the screen: 3 x 256 = 768 in portrait, 3 x 341 = 1023 of 1024 in landscape.
double ThumbnailView::getGroupViewWidth() const { return portrait() ? 256 : 341; }
double ThumbnailView::getGroupViewHeight() const { return portrait() ? 391 : 292; }

double ThumbnailView::panelTop() const { return m_bgImageView->frame().y(); }

// The strip's first slot stays empty, so a card starts at index + 1 widths. In portrait card 2
// starts at 768; with the offset at 2 x 256 = 512 it appears at 256, the middle third of the
// screen.
ui::Rect ThumbnailView::slotFrame(int index) const
{
    const double w = getGroupViewWidth();
    return ui::Rect((index + 1) * w, panelTop() + (portrait() ? 20 : 39), w, getGroupViewHeight());
}

void ThumbnailView::placePanel()
{
    auto picture = ui::Image::imageNamed(portrait() ? QStringLiteral("thumb_window/thumb_portrait.png") : QStringLiteral("thumb_window/thumb_landscape.png"));
    m_bgImageView->setImage(picture);
    const ui::Size size = picture ? picture->size() : ui::Size();
    m_bgImageView->setFrame(ui::Rect(ui::Point(), size));
    m_bgImageView->setCenter(bounds().center());
    m_pageControl->setFrame(ui::Rect(0, m_bgImageView->frame().bottom() - 25, bounds().width(), 13));
}

void ThumbnailView::layoutStrip()
{
    m_scrollView->setFrame(bounds());
    // The two extra widths are the empty slots at the ends. Four pages in portrait give 6 x 256 =
    // 1536, so the largest offset on a 768-point screen is 768, which centres the last card.
    const ui::Size content((pageCount() + 2) * getGroupViewWidth(), m_scrollView->bounds().height());
    m_scrollView->setContentSize(content);
    m_contentButton->setFrame(ui::Rect(ui::Point(), content));
}

void ThumbnailView::createGroupViews()
{
    PageManager* manager = pages();
    const int count = pageCount();
    const int current = currentIndex();
    // Without a manager the count is 0, so the body never uses a null manager.
    for (int i = 0; i < count; ++i) {
        auto card = platform::makeRef<ThumbnailGroupView>(slotFrame(i));
        card->setDelegate(this);
        m_viewArray.push_back(card);
        if (std::abs(i - current) <= 2)
            card->snapshotImageView()->setImage(manager->getPageThumbnail(i));
        WebProperty* property = manager->getPageProperty(i);
        card->titleLabel()->setText(property ? property->title() : QString());
        const QString url = property ? property->url() : QString();
        card->urlLabel()->setText(url.startsWith(QLatin1String("ext:")) ? QString() : url);
        m_scrollView->addSubview(card);
    }
    refreshCloseButton();
}

// A lone start page loses its close button. Both counts must be 1, so closePage calls this after
// it has erased the card.
void ThumbnailView::refreshCloseButton()
{
    PageManager* manager = pages();
    if (manager && manager->pageCount() == 1 && m_viewArray.size() == 1) {
        WebProperty* property = manager->getPageProperty(0);
        if (property && property->isHomePage())
            m_viewArray.front()->removeCloseButton();
    }
}

void ThumbnailView::applyScale(ThumbnailGroupView& card, bool current)
{
    card.bgImageView()->setImage(current ? m_curBgImage : m_backBgImage);
    card.setTransform(current ? ui::AffineTransform() : ui::scaleTransform(kShrink, kShrink));
}

void ThumbnailView::adjustGroupViews()
{
    const int current = currentIndex();
    for (size_t i = 0; i < m_viewArray.size(); ++i)
        applyScale(*m_viewArray[i], int(i) == current);
    m_scrollView->setContentOffset(ui::Point(std::max(current, 0) * getGroupViewWidth(), 0));
}

// Adding half a width rounds to the nearest slot. In portrait an offset of 600 gives 728 / 256 =
// 2.84, cut to 2, while 660 gives 3.08 and so 3. The result can lie past the last card, so it
// needs a check before it indexes the array.
int ThumbnailView::centreIndex() const
{
    const double w = getGroupViewWidth();
    return int((m_scrollView->contentOffset().x() + w / 2) / w);
}

int ThumbnailView::heldSnapshots() const
{
    int held = 0;
    for (const auto& card : m_viewArray)
        held += card->snapshotImageView()->image() ? 1 : 0;
    return held;
}

void ThumbnailView::scrollViewDidScroll(ui::ScrollView&)
{
    PageManager* manager = pages();
    if (!manager)
        return;
    const int c = centreIndex();
    // With card 4 in the centre, cards 2 to 6 keep or fetch a snapshot and the rest drop theirs.
    // Testing for an image first avoids fetching it again at every scroll step.
    for (size_t i = 0; i < m_viewArray.size(); ++i) {
        ui::ImageView* snapshot = m_viewArray[i]->snapshotImageView();
        const bool near = int(i) >= c - 2 && int(i) <= c + 2;
        if (!near && snapshot->image())
            snapshot->setImage(nullptr);
        else if (near && !snapshot->image())
            snapshot->setImage(manager->getPageThumbnail(int(i)));
    }
}

void ThumbnailView::scrollViewDidEndDecelerating(ui::ScrollView&)
{
    const int d = centreIndex();
    if (d < 0 || d >= int(m_viewArray.size()))
        return;
    sendToPageManager(QStringLiteral("PageManager.setActivePage"), d, true);
    m_pageControl->setCurrentPage(currentIndex());
    // The card's frame picture is hidden while the cards change pictures and scale, then fades in
    // on the active card.
    m_viewArray[size_t(d)]->bgImageView()->setAlpha(0);
    platform::RefPtr<ThumbnailView> keep(this);
    ui::View::animate(0.3, [this] { adjustGroupViews(); }, [keep](bool) {
        // Pages may have closed during the 0.3 seconds, so the index is read again and checked.
        const int current = currentIndex();
        if (current < 0 || current >= int(keep->m_viewArray.size()))
            return;
        ui::View* frame = keep->m_viewArray[size_t(current)]->bgImageView();
        ui::View::animate(0.2, [frame] { frame->setAlpha(1); });
    });
}

// The animation name is not sent on; it decides whether the switcher closes once the cards have
// settled.
void ThumbnailView::activate(int index, const QString& animation)
{
    sendToPageManager(QStringLiteral("PageManager.setActivePage"), index, true);
    m_pageControl->setCurrentPage(currentIndex());
    platform::RefPtr<ThumbnailView> keep(this);
    const bool exits = animation == QLatin1String("doubleClickPage");
    ui::View::animate(0.3, [this] { adjustGroupViews(); }, [keep, exits](bool) {
        if (exits)
            keep->exit();
    });
}

void ThumbnailView::clickPage(int index)
{
    if (index == currentIndex()) {
        exit();
        return;
    }
    activate(index, QString());
}

void ThumbnailView::doubleClickPage(int index)
{
    if (index == currentIndex()) {
        exit();
        return;
    }
    activate(index, QStringLiteral("doubleClickPage"));
}

void ThumbnailView::pageControlValueChanged()
{
    const int page = m_pageControl->currentPage();
    if (page != currentIndex())
        activate(page, QString());
}

void ThumbnailView::closePage(int index)
{
    if (index < 0 || index >= int(m_viewArray.size()))
        return;
    platform::RefPtr<ThumbnailView> keep(this);
    // Closing the last page also leaves the switcher, so its card stays in place for the fade.
    if (pageCount() == 1) {
        sendToPageManager(QStringLiteral("PageManager.closePage"), index, false);
        exit();
        return;
    }
    // The command goes first because the page control, the strip's width and the active card are
    // then taken from the manager's new state.
    sendToPageManager(QStringLiteral("PageManager.closePage"), index, false);
    m_viewArray[size_t(index)]->removeFromSuperview();
    m_viewArray[size_t(index)]->setDelegate(nullptr);
    m_viewArray.erase(m_viewArray.begin() + index);
    refreshCloseButton();
    m_pageControl->setNumberOfPages(pageCount());
    m_pageControl->setCurrentPage(currentIndex());
    layoutStrip();
    m_scrollView->setContentOffset(ui::Point(std::max(currentIndex(), 0) * getGroupViewWidth(), 0));
    const int current = currentIndex();
    for (size_t i = 0; i < m_viewArray.size(); ++i) {
        ThumbnailGroupView& card = *m_viewArray[i];
        // A frame is not reliable under a scale, so the transform returns to identity before the
        // frame is set, and applyScale shrinks the card again afterwards.
        card.setTransform(ui::AffineTransform());
        card.setFrame(slotFrame(int(i)));
        applyScale(card, int(i) == current);
    }
}

void ThumbnailView::exit()
{
    // The completion holds this reference, so the view lives until the message that hides it has
    // been posted.
    platform::RefPtr<ThumbnailView> keep(this);
    ui::View::animate(0.3, [this] { setAlpha(0); }, [keep](bool) {
        GlobalController* bus = GlobalController::instance();
        if (!bus)
            return;
        auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
        message->set(QStringLiteral("showOrHide"), false);
        message->set(QStringLiteral("para"), static_cast<ui::View*>(keep.get()));
        bus->postMessage(message, QStringLiteral("Rezud"));
    });
}

void ThumbnailView::click(ui::Event* event)
{
    if (!event)
        return;
    const ui::TouchList touches = event->touchesForView(m_contentButton.get());
    if (touches.empty())
        return;
    // Measured in the panel's own coordinates, so touches above or below the panel exit. For a
    // panel 500 high, y = -1 and y = 501 exit, while 0 and 500 do nothing.
    const double y = touches.front()->locationInView(m_bgImageView.get()).y();
    if (y < 0 || y > m_bgImageView->bounds().height())
        exit();
}

void ThumbnailView::sizeChanged()
{
    GlobalController* bus = GlobalController::instance();
    if (ui::View* root = bus ? bus->theView() : nullptr)
        setFrame(root->bounds());
    layoutStrip();
    // The panel must be placed before the loop, since slotFrame reads its top edge.
    // adjustGroupViews then restores the scales and moves the offset to the new card width: for
    // page 2, from 512 in portrait to 682 in landscape.
    placePanel();
    for (size_t i = 0; i < m_viewArray.size(); ++i) {
        ThumbnailGroupView& card = *m_viewArray[i];
        card.setTransform(ui::AffineTransform());
        card.setFrame(slotFrame(int(i)));
        card.sizeChanged();
    }
    adjustGroupViews();
}

void ThumbnailView::didThumbnailReady(IWebViewAgent& agent, platform::RefPtr<ui::Image> image)
{
    // A closed page reports -1; a page opened meanwhile has no card yet.
    const int index = agent.index();
    if (index < 0 || index >= int(m_viewArray.size()))
        return;
    m_viewArray[size_t(index)]->snapshotImageView()->setImage(image);
}
