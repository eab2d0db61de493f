/*
 * Supplies the two functions that draw the browser's tips and puts them into static slots of the
 * web view agent and the page manager. Installing fills both slots and removing sets both to null.
 * A gesture tip is a bubble that takes the place of the previous one, while the new-page tip is a
 * dark one-page guide laid over the root view until its button is pressed.
 */
#include "browser/guide/TipPresenters.h"

#include "browser/guide/ImageBubbleTipsView.h"
#include "browser/guide/UserGuideView.h"
#include "browser/pages/IWebViewAgent.h"
#include "browser/pages/PageManageViewController.h"
#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Label.h"

namespace {

void showGestureTip(platform::RefPtr<ui::Image> image, const QString& text)
{
    // The earlier bubble is fetched and hidden before the new one is made, so two gesture tips
    // never overlap on the screen.
    if (ImageBubbleTipsView* last = ImageBubbleTipsView::lastBubbleTips())
        last->hide();
    auto bubble = ImageBubbleTipsView::bubbleTipsWithImage(image);
    bubble->addText(text, ui::Rect(2, 117, 152, 16))->setTextColor(ui::whiteColor());
    bubble->show();
}

void showNewPageTip(std::function<void()> close)
{
    GlobalController* bus = GlobalController::instance();
    ui::View* root = bus ? bus->theView() : nullptr;
    // Without a bus or a root view nothing is shown, and close is not called either.
    if (!root)
        return;
    auto tip = platform::makeRef<UserGuideView>(root->bounds());
    tip->setBackgroundColor(ui::rgba(0, 0, 0, 0.8));
    ui::View* picture = tip->addPageWithImage(ui::Image::imageNamed(QStringLiteral("education/new_create_window_tip.png")));
    // The caption starts 110 below the middle of the picture: at a height of 768 its top is 384 +
    // 110 = 494. The flexible top and bottom margins let it move with the middle on a resize.
    auto words = platform::makeRef<ui::Label>(ui::Rect(0, picture->bounds().height() / 2 + 110, picture->bounds().width(), 30));
    words->setText(LanguageImpl::localizedString(QStringLiteral("NewPageTip")));
    words->setTextColor(ui::whiteColor());
    words->setBackgroundColor(ui::clearColor());
    words->setTextAlignment(ui::TextAlignment::Center);
    words->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleTopMargin | ui::AutoresizingFlexibleBottomMargin);
    picture->addSubview(words);
    auto image = ui::Image::imageNamed(QStringLiteral("education/new_window_close_btn.png"));
    const ui::Size size = image ? image->size() : ui::Size();
    // The right edge of the button stays 50 from that of the tip: with a width of 1024 and an
    // image 40 wide, x is 934. The flexible left margin keeps this gap after a rotation.
    auto button = platform::makeRef<ui::Button>(ui::ButtonType::InfoLight,
                                                ui::Rect(tip->bounds().width() - size.width() - 50, 45, size.width(), size.height()));
    button->setImage(image, ui::ControlStateNormal);
    button->setAutoresizingMask(ui::AutoresizingFlexibleLeftMargin | ui::AutoresizingFlexibleBottomMargin);
    // The action captures a plain pointer because the tip owns the button and the button owns the
    // action; a counted reference here would form a cycle and the tip would never be freed.
    UserGuideView* view = tip.get();
    button->addAction(ui::ControlEventTouchUpInside, [view, close](ui::Control&, ui::Event*) {
        // Removal may drop the last outside reference to the tip, and with it the button and this
        // running action. The extra reference keeps the captured close valid until it has been
        // called.
        platform::RefPtr<UserGuideView> keep(view);
        view->removeFromSuperview();
        if (close)
            close();
    });
    tip->addSubview(button);
    root->addSubview(tip);
}

} // namespace

void installTipPresenters()
{
    IWebViewAgent::tipPresenter() = showGestureTip;
    PageManageViewController::newPageTipPresenter() = showNewPageTip;
}

void removeTipPresenters()
{
    IWebViewAgent::tipPresenter() = nullptr;
    PageManageViewController::newPageTipPresenter() = nullptr;
}
