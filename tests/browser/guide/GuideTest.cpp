/*
 * Checks the first-launch guide, the fading bubbles and the gesture and new-page tips in a real
 * view tree of 768 by 1024 points. A message to the Education controller brings up the guide, and
 * a tap on its last page stores a user default and ends the controller. Bubbles are placed in a
 * static parent view and vanish with time, so their tests let time pass with driver->wait() and
 * compare what is left in the root view. The fixture sets that parent and the sound player before
 * launch and takes both back afterwards.
 */
#include "tests/browser/PanelTestSupport.h"

#include <cmath>
#include <set>

#include "browser/guide/EducationController.h"
#include "browser/guide/ImageBubbleTipsView.h"
#include "browser/guide/TipPresenters.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Label.h"
#include "webview/gestures/TwoFingerSwipeRecognizer.h"

using namespace paneltest;

namespace {

class Guide : public PanelTest {
protected:
    Guide() : PanelTest({ "Education" }, { &EducationController::registerControllerClass }) { }
    void SetUp() override
    {
        PanelTest::SetUp();
        ImageBubbleTipsView::setParentView(rootView.get());
        // Sounds are listed instead of played. The lambda holds a pointer to this fixture, so it
        // must be reset before the fixture goes away.
        ImageBubbleTipsView::soundPlayer() = [this](const QString& path) { sounds.push_back(path); };
        launch();
    }
    // Undoes the static state before the base class tears down. removeTipPresenters() runs after
    // each test here, including those that did not install any.
    void TearDown() override
    {
        removeTipPresenters();
        ImageBubbleTipsView::soundPlayer() = nullptr;
        ImageBubbleTipsView::setParentView(nullptr);
        PanelTest::TearDown();
    }
    // Gives a borrowed pointer, or null once the controller has been dropped, which the tests use
    // as the sign that the guide has ended. Ask again after each step instead of keeping the
    // result.
    EducationController* education()
    {
        return static_cast<EducationController*>(bus->getController(QStringLiteral("Education")).get());
    }
    // There is no drain() here: callers read the guide view straight after this returns, so the
    // message has to be handled within the call.
    void askForGuide()
    {
        auto message = CommandMessage::make(QStringLiteral("Any.showHidePanel"));
        message->set(QStringLiteral("showOrHide"), true);
        bus->sendMessage(message, QStringLiteral("Education"));
    }
    // Taps a button of the last guide page at its centre.
    void tapLastPageButton(int index)
    {
        UserGuideView* guide = education()->guideView();
        // The third page begins at x = 2 * 768 = 1536. Without this scroll its buttons lie outside
        // the visible area and the tap would miss them.
        guide->scrollView()->setContentOffset(ui::Point(2 * 768, 0));
        ui::View* picture = guide->pages().back()->subviews().front().get();
        // Buttons are found by position among the picture's subviews, 0 for start and 1 for help.
        // A view inserted ahead of them would shift both.
        ui::View* button = picture->subviews()[size_t(index)].get();
        driver->tap(at(button, ui::Point(45, 45)));
        drain();
    }
    QStringList sounds;
};

TEST_F(Guide, FirstLaunchShowsThreePagesAndStartEndsIt)
{
    askForGuide();
    ASSERT_TRUE(education());
    // Holds a reference, because the tap ends the controller and the guide is still asked for its
    // superview afterwards.
    platform::RefPtr<UserGuideView> guide(education()->guideView());
    ASSERT_TRUE(guide);
    EXPECT_EQ(education()->theView()->superview(), rootView.get());
    ASSERT_EQ(guide->pages().size(), 3u);
    // The pages stand side by side at x = 0, 768 and 1536, which makes the content 2304 wide.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(guide->pages()[size_t(i)]->frame(), ui::Rect(i * 768, 0, 768, 1024));
    EXPECT_EQ(guide->scrollView()->contentSize(), ui::Size(3 * 768, 1024));
    tapLastPageButton(0);
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(QStringLiteral("NewUserGuideHasShown")));
    EXPECT_FALSE(education());
    EXPECT_FALSE(guide->superview());
    // Start just closes the guide; unlike help, it opens no page.
    EXPECT_EQ(pages().pageCount(), 0);
}

// Colours of every second pixel, alpha left out.
int distinctColours(const QImage& image)
{
    // A picture of one flat colour gives 1 here, so callers asking for at least 64 can tell a
    // drawn picture from a plain fill.
    std::set<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2)
            seen.insert(image.pixel(x, y) & 0xffffff);
    return int(seen.size());
}

// Goes depth first in subview order and puts a label ahead of the labels inside it; the text
// comparison below depends on that order. The starting view itself is not tested, the results are
// added to what the list already holds, and the pointers are borrowed from the view tree.
void collectLabels(ui::View* view, std::vector<ui::Label*>& out)
{
    for (const auto& sub : view->subviews()) {
        if (auto* label = dynamic_cast<ui::Label*>(sub.get()))
            out.push_back(label);
        collectLabels(sub.get(), out);
    }
}

// The bundle's own language file, for tests that read its words.
struct BundleLanguage {
    // The old path is saved in the initialiser, before the body replaces it. The service is
    // created after the new path is set, so that it finds the bundle's language file.
    BundleLanguage() : previous(bundlePath())
    {
        setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        createLanguageService();
    }
    // Undoes the constructor in reverse order. As a destructor it also runs when a failed
    // assertion leaves the test early, so later tests get the old path back.
    ~BundleLanguage()
    {
        destroyLanguageService();
        setBundlePath(previous);
    }
    QString previous;
};

// Each page is a drawn picture with its own words from the language file.
TEST_F(Guide, EveryPageShowsAPictureAndItsText)
{
    // Must come before the guide is asked for, so that the pages are built with the bundle's
    // words.
    BundleLanguage language;
    askForGuide();
    UserGuideView* guide = education()->guideView();
    ASSERT_EQ(guide->pages().size(), 3u);
    const QStringList keys[] = {
        { QStringLiteral("GuideSwitchPages") },
        { QStringLiteral("GuideOpenClosePages") },
        { QStringLiteral("GuideStart"), QStringLiteral("GuideStartButton"), QStringLiteral("GuideHelpButton") },
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ui::View* page = guide->pages()[i].get();
        // The first two pages are themselves the image views, while the third holds its picture as
        // its first subview.
        auto* picture = dynamic_cast<ui::ImageView*>(i < 2 ? page : page->subviews().front().get());
        ASSERT_TRUE(picture && picture->image());
        EXPECT_GE(distinctColours(picture->image()->qimage()), 64);
        std::vector<ui::Label*> labels;
        collectLabels(page, labels);
        QStringList texts;
        for (ui::Label* label : labels)
            texts << label->text();
        QStringList expected;
        for (const QString& key : keys[i]) {
            const QString text = LanguageImpl::localizedString(key);
            // A lookup that gives back its own key counts as missing words. Without this check a
            // page showing bare keys would still match the expected list.
            EXPECT_NE(text, key) << "no words for " << key.toStdString();
            expected << text;
        }
        EXPECT_EQ(texts, expected);
    }
}

TEST_F(Guide, HelpOpensTheHelpPageLastInFront)
{
    pages().openHomePage();
    // Opened in the background, so page 0 stays active. The help page must then land at index 2,
    // at the end, and not at index 1 beside the active page.
    pages().addNewPageWithUrl(QStringLiteral("http://a.test/"), -1, true, 0);
    askForGuide();
    tapLastPageButton(1);
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(QStringLiteral("NewUserGuideHasShown")));
    EXPECT_EQ(urls().last(), QStringLiteral("ext:lp:lp_help"));
    EXPECT_EQ(pages().pageCount(), 3);
    EXPECT_EQ(pages().currentPageIndex(), 2);
}

TEST_F(Guide, LaterLaunchesDropTheController)
{
    ui::UserDefaults::standard().setBool(true, QStringLiteral("NewUserGuideHasShown"));
    askForGuide();
    // The message still reaches Education; the controller is checked for being gone after the
    // queued work has run.
    drain();
    EXPECT_FALSE(education());
    EXPECT_EQ(rootView->subviews().size(), 1u); // the page area alone
}

TEST_F(Guide, RotationKeepsThePageInView)
{
    askForGuide();
    UserGuideView* guide = education()->guideView();
    guide->scrollView()->setContentOffset(ui::Point(768, 0));
    guide->setFrame(ui::Rect(0, 0, 1024, 768));
    // Offset 768 at width 768 is page 1, and at width 1024 that page begins at 1024. Left at 768,
    // the view would show the end of page 0 and the beginning of page 1.
    EXPECT_EQ(guide->scrollView()->contentOffset(), ui::Point(1024, 0));
    EXPECT_EQ(guide->pages()[2]->frame(), ui::Rect(2048, 0, 1024, 768));
    EXPECT_EQ(guide->scrollView()->contentSize(), ui::Size(3 * 1024, 768));
}

TEST_F(Guide, BubblesFadeAndTheLaterOneIsLast)
{
    auto first = ImageBubbleTipsView::bubbleTipsWithImage(ui::Image::imageNamed(QStringLiteral("tips/tip_up.png")));
    // A plain pointer is enough, since the parent view keeps the bubble alive once it is shown,
    // even after the test lets go of its own reference.
    ImageBubbleTipsView* firstView = first.get();
    // Centred, a quarter of its height above the middle.
    EXPECT_EQ(first->frame(), ui::Rect(306, std::round((1024 - 137) / 2.0 - 137 / 4.0), 156, 137));
    first->show();
    first = nullptr;
    driver->wait(0.5);
    // Reads the opacity as it is drawn at this moment, halfway through the fade in.
    EXPECT_GT(firstView->layer()->presentationOpacity(), 0.2);
    EXPECT_LT(firstView->layer()->presentationOpacity(), 0.8);
    auto second = ImageBubbleTipsView::bubbleTipsWithTexts({ QStringLiteral("Saved") }, false);
    EXPECT_EQ(second->frame().height(), 80);
    EXPECT_EQ(second->frame().width(), 300);
    // With no parent given, the bubble goes into the one set in SetUp. The negative offset counts
    // from the bottom edge, so it ends at 1024 - 75 = 949.
    second->showInParent(nullptr, -75);
    EXPECT_EQ(second->frame().bottom(), 1024 - 75);
    ImageBubbleTipsView* secondView = second.get();
    second = nullptr;
    EXPECT_EQ(ImageBubbleTipsView::lastBubbleTips(), secondView);
    // The first bubble was shown 0.5 seconds earlier, so it is now 3.1 seconds old and gone, while
    // the second is 2.6 seconds old and still there. Another 0.5 seconds takes the second past its
    // end too.
    driver->wait(2.6);
    // The first has faded out without clearing the later one.
    EXPECT_EQ(ImageBubbleTipsView::lastBubbleTips(), secondView);
    // The page area and the second bubble.
    EXPECT_EQ(rootView->subviews().size(), 2u);
    driver->wait(0.5);
    EXPECT_EQ(ImageBubbleTipsView::lastBubbleTips(), nullptr);
    EXPECT_EQ(rootView->subviews().size(), 1u);
    EXPECT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds.front().endsWith(QStringLiteral("/res/Audios/PopVoice.wav")));
}

TEST_F(Guide, TextBubbleLines)
{
    const QString longText = QStringLiteral("A notice long enough that at fifteen points it needs more than one line of the bubble's width");
    const struct {
        QStringList texts;
        bool wrap;
        bool multiLine;
        double minHeight;
    } cases[] = {
        { {}, true, false, 80 },
        { { QStringLiteral("one") }, true, false, 80 },
        { { longText, QStringLiteral("b") }, false, false, 20 + 20 + 10 + 20 + 20 },
        { { longText }, true, true, 80 },
    };
    for (const auto& c : cases) {
        auto bubble = ImageBubbleTipsView::bubbleTipsWithTexts(c.texts, c.wrap);
        std::vector<ui::Label*> labels;
        for (const auto& v : bubble->subviews()) {
            if (auto* label = dynamic_cast<ui::Label*>(v.get()))
                labels.push_back(label);
        }
        ASSERT_EQ(labels.size(), size_t(c.texts.size()));
        double y = 20;
        for (ui::Label* label : labels) {
            EXPECT_EQ(label->frame().topLeft(), ui::Point(10, y));
            EXPECT_EQ(label->frame().height() > 20, c.multiLine);
            EXPECT_EQ(label->textAlignment() == ui::TextAlignment::Center, !c.multiLine);
            y = std::trunc(label->frame().bottom()) + 10;
        }
        EXPECT_GE(bubble->frame().height(), c.minHeight);
        // The bubble grows just when the last label and its margin pass 80. One line needs 20 + 20
        // + 20 = 60 and stays at 80; two lines need 90 and get it.
        if (!labels.empty() && labels.back()->frame().bottom() + 20 > 80) {
            EXPECT_EQ(bubble->frame().height(), std::trunc(labels.back()->frame().bottom()) + 20);
        }
        bubble->removeFromSuperview();
    }
}

TEST_F(Guide, GestureTipsAndTheNewPageTip)
{
    // SetUp does not install the presenters, so this comes before any page is asked for a tip.
    installTipPresenters();
    pages().openHomePage();
    pages().currentPage()->showGestureTips(TwoFingerSwipeRecognizer::Down);
    // Holds a reference, so that the bubble can still be asked for its superview after the newer
    // tip has replaced it.
    platform::RefPtr<ImageBubbleTipsView> first(ImageBubbleTipsView::lastBubbleTips());
    ASSERT_TRUE(first);
    // A newer tip takes the older one away at once.
    pages().currentPage()->showGestureTips(TwoFingerSwipeRecognizer::Up);
    EXPECT_FALSE(first->superview());
    ImageBubbleTipsView* tip = ImageBubbleTipsView::lastBubbleTips();
    EXPECT_NE(tip, first.get());
    EXPECT_EQ(tip->superview(), rootView.get());
    auto* label = dynamic_cast<ui::Label*>(tip->subviews().back().get());
    ASSERT_TRUE(label);
    // In a bubble of 156 by 137, the size of tip_up.png, this leaves 2 points on either side of
    // the text and 4 below it.
    EXPECT_EQ(label->frame(), ui::Rect(2, 117, 152, 16));
    EXPECT_FALSE(label->text().isEmpty());
    EXPECT_EQ(sounds.size(), 2u);
    // Longer than a bubble lasts, so the gesture tip is gone before the next tip is looked up in
    // the root view.
    driver->wait(3.1);

    pages().addNewPageWithUrl(QStringLiteral("http://b.test/"), -1, false, 0);
    controller->showNewCreateWindowTipIfNeed();
    // The new-page tip is also a UserGuideView, found as the frontmost subview of the root. The
    // reference keeps it alive past the tap that removes it.
    platform::RefPtr<UserGuideView> guide(dynamic_cast<UserGuideView*>(rootView->subviews().back().get()));
    ASSERT_TRUE(guide);
    // The picture points at the add button and says what it does; tips are drawn, not flat.
    std::vector<ui::Label*> words;
    collectLabels(guide.get(), words);
    ASSERT_EQ(words.size(), 1u);
    EXPECT_EQ(words.front()->text(), LanguageImpl::localizedString(QStringLiteral("NewPageTip")));
    for (const char* name : { "education/new_create_window_tip.png", "tips/tip_up.png", "tips/tip_down.png", "tips/tip_left.png", "tips/tip_right.png" })
        EXPECT_GE(distinctColours(ui::Image::imageNamed(QLatin1String(name))->qimage()), 64) << name;
    // The close button is the last subview and so lies above the picture. Its left edge is at 768
    // - 30 - 50 = 688.
    ui::View* close = guide->subviews().back().get();
    EXPECT_EQ(close->frame().topLeft(), ui::Point(768 - 30 - 50, 45));
    driver->tap(at(close, ui::Point(15, 15)));
    EXPECT_FALSE(guide->superview());
    EXPECT_TRUE(ui::UserDefaults::standard().boolForKey(QStringLiteral("NewCreateWindowTipHasShown")));
}

} // namespace
