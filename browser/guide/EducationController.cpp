/*
 * Shows the first-run guide over the root view and takes it away for good once the user is
 * through. A panel message leads to createView; either button or the guide's own finish notice
 * ends in didUserGuideFinish, which stores the shown flag, drops the views and asks the bus to
 * remove the controller. The bus instance may be absent, so it is tested before use.
 */
#include "browser/guide/EducationController.h"

#include "foundation/bus/GlobalController.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Font.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/UserDefaults.h"

namespace {
const QString kShownKey = QStringLiteral("NewUserGuideHasShown");
} // namespace

EducationController::EducationController() = default;

EducationController::~EducationController()
{
    destroyView();
}

void EducationController::registerControllerClass()
{
    // The bus gets a factory, so registering creates neither a controller nor a view.
    GlobalController::registerControllerClass(QStringLiteral("Education"),
        [] { return platform::RefPtr<IVqController>(new EducationController()); });
}

void EducationController::handleMessage(const CommandMessage& message)
{
    if (message.command() != QLatin1String("Any.showHidePanel") || !message.get<bool>(QStringLiteral("showOrHide")))
        return;
    if (ui::UserDefaults::standard().boolForKey(kShownKey)) {
        // Shown in an earlier run, so there is nothing left to do. The removal is the delayed one
        // because this controller is still handling a message.
        if (GlobalController* bus = GlobalController::instance())
            bus->delayRemoveController(QStringLiteral("Education"));
        return;
    }
    createView();
}

void EducationController::createView()
{
    GlobalController* bus = GlobalController::instance();
    ui::View* root = bus ? bus->theView() : nullptr;
    // A repeated message must not stack a second guide, and without a root view there is nowhere
    // to put one.
    if (m_view || !root)
        return;
    m_view = platform::makeRef<ui::View>(root->bounds());
    m_view->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    // The textured grey behind scroll views.
    m_view->setBackgroundColor(ui::rgba(111, 113, 121));
    root->addSubview(m_view);

    m_guide = platform::makeRef<UserGuideView>(m_view->bounds());
    m_guide->setDelegate(this);
    m_view->addSubview(m_guide);
    // Each picture shows the gesture or button; its words come from the language file.
    const char* const pictures[][2] = {
        { "education/userguide_start_01.png", "GuideSwitchPages" },
        { "education/userguide_start_02.png", "GuideOpenClosePages" },
    };
    for (const auto& p : pictures) {
        ui::View* page = m_guide->addPageWithImage(ui::Image::imageNamed(QLatin1String(p[0])));
        // On a page 768 wide the text gets 688, which leaves 40 free on each side.
        page->addSubview(guideText(p[1], ui::Rect(40, 40, page->bounds().width() - 80, 110), 24));
    }
    // The last page is built by hand because it carries buttons besides its picture.
    auto last = platform::makeRef<ui::ImageView>(ui::Image::imageNamed(QStringLiteral("education/userguide_start_03.png")));
    // Gives the view the picture's size, which the text width below is taken from; the button
    // frames are fixed points on this picture.
    last->sizeToFit();
    last->setContentMode(ui::ContentMode::ScaleAspectFill);
    last->setClipsToBounds(true);
    // With interaction off the view would keep touches from its subviews, and the two buttons
    // would not react.
    last->setUserInteractionEnabled(true);
    const struct {
        ui::Rect frame;
        void (EducationController::*action)();
    } buttons[] = {
        { { 370, 720, 90, 90 }, &EducationController::startClick },
        { { 558, 720, 90, 90 }, &EducationController::helpClick },
    };
    for (const auto& b : buttons) {
        auto button = platform::makeRef<ui::Button>(ui::ButtonType::Custom, b.frame);
        button->setAlpha(0.5);
        // Copied out, since the handler runs long after the local array is gone.
        auto action = b.action;
        button->addAction(ui::ControlEventTouchUpInside, [this, action](ui::Control&, ui::Event*) { (this->*action)(); });
        last->addSubview(button);
    }
    last->addSubview(guideText("GuideStart", ui::Rect(40, 40, last->bounds().width() - 80, 110), 24));
    // The captions are centred under the buttons: 370 + 45 and 340 + 75 are both 415, 558 + 45 and
    // 528 + 75 are both 603. The buttons end at 810 and the captions start at 815.
    last->addSubview(guideText("GuideStartButton", ui::Rect(340, 815, 150, 30), 18));
    last->addSubview(guideText("GuideHelpButton", ui::Rect(528, 815, 150, 30), 18));
    m_guide->addPageWithView(last);
}

platform::RefPtr<ui::Label> EducationController::guideText(const char* key, const ui::Rect& frame, double size)
{
    auto label = platform::makeRef<ui::Label>(frame);
    label->setText(LanguageImpl::localizedString(QLatin1String(key)));
    label->setFont(ui::Font::boldSystemFontOfSize(size));
    label->setTextColor(ui::whiteColor());
    label->setShadowColor(ui::rgba(0, 0, 0, 0.45));
    label->setShadowOffset(ui::Size(0, 1));
    label->setBackgroundColor(ui::clearColor());
    label->setTextAlignment(ui::TextAlignment::Center);
    // Zero sets no limit on the lines, as the translated texts differ in length.
    label->setNumberOfLines(0);
    label->setAutoresizingMask(ui::AutoresizingFlexibleWidth);
    return label;
}

void EducationController::destroyView()
{
    // The guide may be held elsewhere for a while, so it must forget this controller first. Both
    // pointers may be null, which makes a second call harmless, such as the destructor's after a
    // finished guide.
    if (m_guide)
        m_guide->setDelegate(nullptr);
    if (m_view)
        m_view->removeFromSuperview();
    m_guide = nullptr;
    m_view = nullptr;
}

void EducationController::startClick()
{
    // The finish handler does not use its argument, so null will do.
    didUserGuideFinish(nullptr);
}

// Asks for the help page in a foreground tab, then ends the guide; without a bus the guide still
// ends.
void EducationController::helpClick()
{
    if (GlobalController* bus = GlobalController::instance()) {
        auto message = CommandMessage::make(QStringLiteral("PageManager.addNewPage"));
        message->set(QStringLiteral("url"), QStringLiteral("ext:lp:lp_help"));
        message->set(QStringLiteral("atIndex"), -1);
        message->set(QStringLiteral("inBackground"), false);
        bus->postMessage(message, QStringLiteral("PageManager"));
    }
    didUserGuideFinish(nullptr);
}

void EducationController::didUserGuideFinish(UserGuideView*)
{
    // Kept at once: a browser that is killed later must not show it again.
    ui::UserDefaults::standard().setBool(true, kShownKey);
    ui::UserDefaults::standard().synchronize();
    // The button that called us lives in the view: keep it until the event ends.
    platform::RefPtr<EducationController> keep(this);
    // Taken before destroyView, which clears m_view.
    platform::RefPtr<ui::View> view = m_view;
    destroyView();
    // The task does nothing; it counts only for the reference it holds, which is let go after the
    // task has run on the main loop.
    platform::RunLoop::main().post([view] { });
    if (GlobalController* bus = GlobalController::instance())
        bus->delayRemoveController(QStringLiteral("Education"));
}
