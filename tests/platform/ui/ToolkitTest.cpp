/*
 * Drives images, labels, animations, stored defaults and rotation through their public calls, and
 * checks composed pixels, recorded callbacks and files on disk. Time is a test clock: timers come
 * due when a test advances it, and their work runs when the main loop is drained, so a test that
 * waits six seconds ends at once. The screen, the application, the image cache and the defaults
 * are shared by the whole process. The fixture therefore resets the first three around each test,
 * while the tests that use the defaults point them at a temporary file and reset them at their own
 * end.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/ImageCache.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/WindowAdditions.h"
#include "tests/support/TempDir.h"

using namespace ui;

namespace {

// Fonts need a GUI application object; the engine thread makes it in the app.
void ensureGuiApp()
{
    // QGuiApplication keeps a reference to argc and the argv pointer for as long as it lives, so
    // these are static and not locals. The object itself is never deleted here; later tests find
    // it through instance().
    static int argc = 1;
    static char name[] = "platform_tests";
    static char* argv[] = { name, nullptr };
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
}

// Writes a PNG of one colour, so a single pixel tells which file an image came from. A failed
// ASSERT returns from this helper only: the calling test is marked as failed but goes on.
void writePng(const std::string& path, QSize size, QColor color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    ASSERT_TRUE(image.save(QString::fromStdString(path), "PNG"));
}

class ToolkitTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        platform::Clock::useTestClock();
        // Reset before a test as well as after it, so that neither a cached image nor a changed
        // scale, such as the 2.0 of the double-resolution test, reaches the next one.
        Screen::mainScreen().reset();
        ImageCache::clearCaches();
    }
    void TearDown() override
    {
        ImageCache::clearCaches();
        // Undoes the install() that one of the tests calls; it runs after every test, whether the
        // cache was installed or not.
        ImageCache::uninstall();
        Screen::mainScreen().reset();
        Application::shared().reset();
        platform::Clock::useRealClock();
    }
    // Moves the test clock and runs what became due.
    void wait(double seconds)
    {
        // The clock jumps in one step, then the loop is served until it reports nothing more to
        // do, so work queued by a callback for the same moment runs as well. wait(0) lets no time
        // pass and only drains the loop.
        platform::Clock::advance(seconds);
        while (platform::RunLoop::main().serveOnce()) { }
    }
    testsupport::TempDir dir;
};

} // namespace

TEST_F(ToolkitTest, CacheSharesOneBitmapPerPathAndReloadsAChangedFile)
{
    std::string path = dir.file("a.png");
    writePng(path, QSize(4, 4), Qt::red);
    // This test loads through Image::imageWithContentsOfFile with the cache installed; the cache
    // tests after it call ImageCache::loadImage directly.
    ImageCache::install();
    RefPtr<Image> first = Image::imageWithContentsOfFile(QString::fromStdString(path));
    RefPtr<Image> second = Image::imageWithContentsOfFile(QString::fromStdString(path));
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->bitmap().get(), second->bitmap().get());

    // Rewritten this soon, the file may carry the same modification time as before, so the new
    // size gives a second sign of the change.
    writePng(path, QSize(8, 8), Qt::blue); // other size
    RefPtr<Image> third = Image::imageWithContentsOfFile(QString::fromStdString(path));
    ASSERT_TRUE(third);
    // The first image is still held here, so its bitmap's address cannot have been used again, and
    // unequal pointers do prove a second bitmap.
    EXPECT_NE(third->bitmap().get(), first->bitmap().get());
    EXPECT_EQ(third->size(), Size(8, 8));
}

TEST_F(ToolkitTest, CacheDropsAReleasedImageWithinTwoSweepsAndKeepsAHeldOne)
{
    std::string held = dir.file("held.png"), dropped = dir.file("dropped.png");
    writePng(held, QSize(2, 2), Qt::red);
    writePng(dropped, QSize(2, 2), Qt::green);
    // Two entries that differ only in who holds them: this one stays referenced by the test, the
    // next has no owner once its statement ends.
    RefPtr<Image> keep = ImageCache::loadImage(QString::fromStdString(held));
    ImageCache::loadImage(QString::fromStdString(dropped)); // released at once
    ASSERT_TRUE(ImageCache::instance());
    EXPECT_EQ(ImageCache::instance()->count(), 2u);
    wait(ImageCache::sweepInterval);
    wait(ImageCache::sweepInterval);
    // Checked again after each run of sweeps, because the cache object removes itself when its
    // last entry goes, and the next line would then go through a null pointer.
    ASSERT_TRUE(ImageCache::instance());
    EXPECT_FALSE(ImageCache::instance()->contains(QString::fromStdString(dropped)));
    // Five more sweeps show that age alone drops nothing: the reference in keep is what holds the
    // entry.
    for (int i = 0; i < 5; ++i)
        wait(ImageCache::sweepInterval);
    ASSERT_TRUE(ImageCache::instance());
    EXPECT_TRUE(ImageCache::instance()->contains(QString::fromStdString(held)));
    keep = nullptr;
    wait(ImageCache::sweepInterval);
    wait(ImageCache::sweepInterval);
    EXPECT_EQ(ImageCache::instance(), nullptr); // empty cache goes away
}

TEST_F(ToolkitTest, CachePicksTheDoubleResolutionFileOnlyAtScaleTwo)
{
    writePng(dir.file("icon.png"), QSize(10, 10), Qt::red);
    writePng(dir.file("icon@2x.png"), QSize(20, 20), Qt::blue);
    writePng(dir.file("plain.png"), QSize(10, 10), Qt::green);
    QString icon = QString::fromStdString(dir.file("icon.png"));
    RefPtr<Image> normal = ImageCache::loadImage(icon);
    EXPECT_EQ(normal->scale(), 1.0);
    // The same path was just loaded at scale 1 and is still held, so the next load also shows that
    // an image cached for one scale is not handed out for another.
    Screen::mainScreen().setScale(2.0);
    RefPtr<Image> sharp = ImageCache::loadImage(icon);
    EXPECT_EQ(sharp->scale(), 2.0);
    // Size is in points: 20×20 pixels at scale 2 measure 10×10, the same as the plain file, so a
    // layout does not change with the sharper picture.
    EXPECT_EQ(sharp->size(), Size(10, 10));
    EXPECT_EQ(QColor(sharp->qimage().pixel(0, 0)), QColor(Qt::blue));
    // This file has no @2x neighbour, so it is loaded itself and keeps scale 1 although the screen
    // is at 2.
    RefPtr<Image> plain = ImageCache::loadImage(QString::fromStdString(dir.file("plain.png")));
    EXPECT_EQ(plain->scale(), 1.0);
}

TEST_F(ToolkitTest, CacheGivesNothingForANonImageAndStaysUnchanged)
{
    QFile f(QString::fromStdString(dir.file("note.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a picture");
    f.close();
    EXPECT_FALSE(ImageCache::loadImage(f.fileName()));
    EXPECT_FALSE(ImageCache::loadImage(QString::fromStdString(dir.file("missing.png"))));
    // Either outcome will do, no cache made or an empty one; what counts is that a failed load
    // leaves no entry behind.
    EXPECT_TRUE(!ImageCache::instance() || ImageCache::instance()->count() == 0);
    // A memory warning's clear works with no cache at all.
    ImageCache::clearCaches();
    EXPECT_EQ(ImageCache::instance(), nullptr);
}

TEST_F(ToolkitTest, HoldingOneFingerStillPostsTapAndHoldOnce)
{
    auto window = makeRef<WindowAdditions>(Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    std::vector<QVariantMap> posted;
    int id = NotificationCenter::defaultCenter().addObserver(TapAndHoldNotification, [&](const Notification& n) {
        posted.push_back(n.object.toMap());
    });
    InputDriver input(*window);
    // One press held for two seconds gives exactly one notification, not a repeating one, and its
    // object is a map with the finger's x and y.
    input.longPress(Point(100, 200), 2.0);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FLOAT_EQ(posted[0]["x"].toFloat(), 100);
    EXPECT_FLOAT_EQ(posted[0]["y"].toFloat(), 200);

    posted.clear();
    // The finger covers 200 points in 15 steps over 1.5 seconds, about 13 points each tenth of a
    // second, so it is never still for long.
    input.drag(Point(100, 200), Point(300, 200), 1.5, 15); // moving stops the hold
    TouchFeed& feed = input.feed();
    feed.down(0, Point(50, 50));
    // The first finger is alone for 0.3 seconds, then a second joins it for 1.0. The hold must be
    // given up when the second lands, and the wait after both are lifted would catch a late
    // notification.
    input.wait(0.3);
    feed.down(1, Point(80, 80)); // second finger
    input.wait(1.0);
    feed.upMany({ 0, 1 });
    input.wait(1.0);
    EXPECT_TRUE(posted.empty());
    // The observer's lambda refers to the local vector, so it has to be removed before the test
    // returns.
    NotificationCenter::defaultCenter().removeObserver(id);
}

TEST_F(ToolkitTest, ComposedTreeWithLabelAndImageAndATappedButton)
{
    auto window = makeRef<Window>(Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto root = makeRef<View>(Rect(0, 0, 768, 1024));
    root->setBackgroundColor(Color(255, 255, 255));
    window->addSubview(root);
    auto label = makeRef<Label>(Rect(20, 20, 300, 60));
    label->setBackgroundColor(Color(255, 255, 0));
    label->setTextColor(Color(0, 0, 0));
    label->setFont(Font::boldSystemFontOfSize(40));
    label->setText(QStringLiteral("MMMM"));
    root->addSubview(label);
    QImage pic(10, 10, QImage::Format_ARGB32);
    pic.fill(QColor(0, 128, 0));
    auto imageView = makeRef<ImageView>(Image::imageWithQImage(pic));
    imageView->setFrame(Rect(400, 400, 100, 100));
    imageView->setContentMode(ContentMode::Center);
    root->addSubview(imageView);
    auto button = Button::buttonWithType(ButtonType::Custom);
    button->setFrame(Rect(100, 600, 200, 80));
    button->setBackgroundColor(Color(0, 0, 255));
    int upInside = 0;
    button->addAction(ControlEventTouchUpInside, [&](Control&, Event*) { ++upInside; });
    root->addSubview(button);

    QImage image = Compositor::compose(*window);
    // Text: some dark pixels inside the label, its yellow background at the far end.
    int dark = 0;
    // Row 50 is the middle of the label (20 + 60 / 2) and so crosses the strokes of the letters.
    // The yellow background has a grey value of 215, far above 80, so only ink is counted.
    for (int x = 20; x < 200; ++x)
        dark += qGray(image.pixel(x, 50)) < 80;
    EXPECT_GT(dark, 5);
    EXPECT_EQ(QColor(image.pixel(315, 25)), QColor(255, 255, 0));
    // The image is centred unscaled: 10×10 at (445, 445).
    EXPECT_EQ(QColor(image.pixel(450, 450)), QColor(0, 128, 0));
    // This point is inside the image view's frame (400 to 500) but outside the 10×10 picture, so
    // the white of the root view shows through.
    EXPECT_EQ(QColor(image.pixel(420, 420)), QColor(255, 255, 255));
    EXPECT_EQ(QColor(image.pixel(150, 640)), QColor(0, 0, 255));

    InputDriver input(*window);
    input.tap(Point(150, 640));
    EXPECT_EQ(upInside, 1);
    // The button spans x from 100 to 300, so a tap at 50 misses it and the count stays at 1.
    input.tap(Point(50, 640));
    EXPECT_EQ(upInside, 1);
}

TEST_F(ToolkitTest, LabelMeasuresWrappedText)
{
    auto label = makeRef<Label>(Rect(0, 0, 100, 20));
    label->setText(QStringLiteral("one two three four five six seven"));
    // Measured before the line limit is lifted: the text stays on one line, and its width may
    // exceed the 100 points offered.
    Size single = label->sizeThatFits(Size(100, 1000));
    label->setNumberOfLines(0);
    label->setLineBreakMode(LineBreakMode::WordWrap);
    Size wrapped = label->sizeThatFits(Size(100, 1000));
    EXPECT_GT(single.width(), 100);
    EXPECT_LE(wrapped.width(), 100);
    // At least two lines high, less one point for rounding: with a line of 20 points, the wrapped
    // text must be higher than 39.
    EXPECT_GT(wrapped.height(), 2 * single.height() - 1);
}

// A label of more than one line wraps in every line-break mode: the
// truncation modes shorten only what does not fit, and the label draws all
// its lines, not just the first (its text rectangle is as tall as they are).
TEST_F(ToolkitTest, AManyLineLabelDrawsEveryLineInEachMode)
{
    const struct {
        const char* name;
        LineBreakMode mode;
    } modes[] = {
        { "word wrap", LineBreakMode::WordWrap },
        { "tail truncation", LineBreakMode::TailTruncation },
        { "head truncation", LineBreakMode::HeadTruncation },
        { "middle truncation", LineBreakMode::MiddleTruncation },
    };
    for (const auto& m : modes) {
        SCOPED_TRACE(m.name);
        // Each mode gets its own window and label, so no setting or layout of the mode before is
        // carried over.
        auto window = makeRef<Window>(Rect(0, 0, 200, 400));
        window->makeKeyAndVisible();
        auto root = makeRef<View>(Rect(0, 0, 200, 400));
        root->setBackgroundColor(Color(255, 255, 255));
        window->addSubview(root);
        auto label = makeRef<Label>(Rect(0, 0, 100, 400));
        label->setText(QStringLiteral("one two three four five six seven eight nine ten eleven twelve"));
        label->setTextColor(Color(0, 0, 0));
        // The height of one line, taken before the label is allowed more than one. It is the
        // yardstick for the two height checks below.
        const double line = label->sizeThatFits(Size(0, 0)).height();
        label->setNumberOfLines(0);
        label->setLineBreakMode(m.mode);
        root->addSubview(label);
        EXPECT_GT(label->sizeThatFits(Size(100, 1000)).height(), 2 * line - 1);
        EXPECT_GT(label->textRectForBounds(label->bounds()).height(), 2 * line - 1);
        // Ink in each third of the text's height: three lines or more are drawn.
        const QImage image = Compositor::compose(*window);
        const Rect text = label->textRectForBounds(label->bounds());
        for (int third = 0; third < 3; ++third) {
            int dark = 0;
            // Label coordinates serve as pixel rows here because window, root and label all start
            // at (0, 0) and the scale is 1. For text 120 high starting at y 140, the thirds are
            // rows 140 to 179, 180 to 219 and 220 to 259.
            const int top = int(text.y() + third * text.height() / 3);
            for (int y = top; y < int(top + text.height() / 3); ++y)
                for (int x = 0; x < 100; ++x)
                    dark += qGray(image.pixel(x, y)) < 128;
            EXPECT_GT(dark, 5) << "third " << third;
        }
    }
}

TEST_F(ToolkitTest, NamedAnimationRunsOnTheClockWithCallbacks)
{
    auto window = makeRef<Window>(Screen::mainScreen().bounds());
    auto view = makeRef<View>(Rect(0, 0, 100, 100));
    window->addSubview(view);
    std::vector<std::string> calls;
    // Opens a block: the alpha and centre set before commitAnimations() are animated together
    // under this name, and the two callbacks are told about the block and not about each property.
    View::beginAnimations(QStringLiteral("fade"));
    View::setAnimationDuration(1.0);
    View::setAnimationWillStart([&](const QString& name, void*) { calls.push_back("start " + name.toStdString()); });
    View::setAnimationDidStop([&](const QString& name, bool finished, void*) {
        calls.push_back("stop " + name.toStdString() + (finished ? " done" : " cut"));
    });
    view->setAlpha(0.0);
    view->setCenter(Point(150, 50));
    View::commitAnimations();
    EXPECT_EQ(view->alpha(), 0.0); // the model is final at once
    // The start has been reported by the time the commit returns, before the clock has moved at
    // all.
    EXPECT_EQ(calls, (std::vector<std::string> { "start fade" }));
    wait(0.5);
    // Half of the one second has passed, so both properties are midway: opacity between 1 and 0,
    // and the centre's x between 50 and 150, which gives 100.
    EXPECT_NEAR(view->layer()->presentationOpacity(), 0.5, 0.01);
    EXPECT_NEAR(view->layer()->presentationPosition().x(), 100, 0.5);
    // 0.5 and 0.6 make 1.1 seconds, just past the end, so the stop is reported as finished.
    wait(0.6);
    EXPECT_EQ(view->layer()->presentationOpacity(), 0.0);
    EXPECT_EQ(calls, (std::vector<std::string> { "start fade", "stop fade done" }));
}

// The snapshot ends what is running as if its time had run out: the final
// picture, each stop told "finished" once, and one its stop starts ended too.
TEST_F(ToolkitTest, FinishingAllAnimationsEndsThemAtTheirFinalStateOnce)
{
    auto layer = makeRef<Layer>();
    // An animation changes only what is presented, so the layer gets its final values first; these
    // are what it shows once the animations are gone.
    layer->setPosition(Point(150, 50));
    layer->setOpacity(0.5);
    std::vector<std::string> calls;
    LayerAnimation slide;
    slide.property = LayerAnimation::Property::Position;
    slide.from = Point(0, 50);
    slide.to = Point(150, 50);
    slide.duration = 0.3;
    // Runs inside finishAllAnimations() and starts a five-second fade there. That call must go on
    // until nothing is left, which is why it returns 2, the slide and the fade, and not 1.
    slide.didStop = [&](bool finished) {
        calls.push_back(finished ? "slide done" : "slide cut");
        LayerAnimation fade = LayerAnimation::opacity(1.0, 0.5, 5.0);
        fade.didStop = [&](bool fadeFinished) { calls.push_back(fadeFinished ? "fade done" : "fade cut"); };
        layer->addAnimation(fade, QStringLiteral("opacity"));
    };
    layer->addAnimation(slide, QStringLiteral("position"));
    // A third of the slide's 0.3 seconds, so it is ended while under way and not after it has
    // stopped by itself.
    wait(0.1);
    ASSERT_TRUE(Layer::animationsRunning());
    ASSERT_LT(layer->presentationPosition().x(), 150);
    EXPECT_EQ(Layer::finishAllAnimations(), 2);
    EXPECT_FALSE(Layer::animationsRunning());
    EXPECT_EQ(layer->presentationPosition().x(), 150);
    EXPECT_EQ(layer->presentationOpacity(), 0.5);
    EXPECT_EQ(calls, (std::vector<std::string> { "slide done", "fade done" }));
    // Their timers are gone with them.
    wait(6.0);
    EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ToolkitTest, UserDefaultsSurviveAReloadAndABrokenFileReadsEmpty)
{
    QString path = QString::fromStdString(dir.file("prefs/defaults.json"));
    UserDefaults& d = UserDefaults::standard();
    d.setFile(path);
    EXPECT_FALSE(d.boolForKey("ScreenLocked"));
    EXPECT_EQ(d.integerForKey("AvailableOrientation"), 0);
    d.setBool(true, "ScreenLocked");
    d.setInteger(3, "AvailableOrientation");
    ASSERT_TRUE(d.synchronize());
    // Setting the same path again drops the values in memory and reads the file, as a new start of
    // the program would.
    d.setFile(path);
    EXPECT_TRUE(d.boolForKey("ScreenLocked"));
    EXPECT_EQ(d.integerForKey("AvailableOrientation"), 3);
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("{ broken");
    f.close();
    d.setFile(path);
    // The values read before must not linger: after a file that cannot be parsed, the keys are
    // absent altogether, and not merely false or 0.
    EXPECT_FALSE(d.contains("ScreenLocked"));
    d.reset();
}

// The forced writes of a run of settings become one at the last hold's end;
// none of the values is lost, and a write asked for outside a hold is made.
TEST_F(ToolkitTest, HeldUserDefaultsWritesBecomeOneAtTheLastHoldsEnd)
{
    const QString path = QString::fromStdString(dir.file("held/defaults.json"));
    UserDefaults& d = UserDefaults::standard();
    d.setFile(path);
    // Reads the file itself, past the defaults object, so it sees only what was really written. A
    // missing file or key gives an invalid QVariant, which is unlike a stored false.
    auto onDisk = [&](const char* key) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(key)).toVariant() : QVariant();
    };
    {
        UserDefaults::WriteHold outer(d);
        d.setBool(true, "ScreenLocked");
        // Under a hold, synchronize() reports success although nothing is on disk yet; the write
        // is owed and made when the outermost hold ends.
        EXPECT_TRUE(d.synchronize());
        {
            UserDefaults::WriteHold inner(d);
            d.setInteger(3, "AvailableOrientation");
            d.synchronize();
        }
        EXPECT_FALSE(QFile::exists(path)) << "still held by the outer hold";
        d.setDouble(0.5, "Brightness");
    }
    EXPECT_EQ(onDisk("ScreenLocked"), QVariant(true));
    EXPECT_EQ(onDisk("AvailableOrientation").toInt(), 3);
    EXPECT_EQ(onDisk("Brightness").toDouble(), 0.5) << "set after the last held write, before the hold ended";
    d.setBool(false, "ScreenLocked");
    ASSERT_TRUE(d.synchronize());
    EXPECT_EQ(onDisk("ScreenLocked"), QVariant(false));
    d.reset();
}

// The same value stored again asks for no write (the file another writer
// left stays); a changed one, or the same value of another type, is written.
TEST_F(ToolkitTest, UserDefaultsWriteOnlyAChangedValue)
{
    const QString path = QString::fromStdString(dir.file("same/defaults.json"));
    UserDefaults& d = UserDefaults::standard();
    d.setFile(path);
    d.setBool(false, "FullScreen");
    d.setInteger(3, "Count");
    ASSERT_TRUE(d.synchronize());
    // Plays the part of another writer. The marker stays in the file only as long as the defaults
    // do not write it again.
    auto replaceFile = [&] {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("{\"marker\": true}");
    };
    auto marked = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) && f.readAll().contains("marker");
    };
    replaceFile();
    d.setBool(false, "FullScreen");
    d.setInteger(3, "Count");
    ASSERT_TRUE(d.synchronize());
    EXPECT_TRUE(marked()) << "nothing changed, nothing written";
    // Read as a bool, 0 and false are the same, but in the JSON file they are a number and a
    // boolean, so this counts as a change.
    d.setInteger(0, "FullScreen");
    ASSERT_TRUE(d.synchronize());
    EXPECT_FALSE(marked()) << "another type is a change";
    // The write just made removed the marker, so it is put back before the next case.
    replaceFile();
    d.setBool(true, "FullScreen");
    ASSERT_TRUE(d.synchronize());
    EXPECT_FALSE(marked());
    d.reset();
}

// A switch set by a caller that never synchronizes still reaches the file:
// at the main loop's next turn, or when the application terminates first.
TEST_F(ToolkitTest, AUserDefaultNobodySynchronizesReachesTheFile)
{
    const QString path = QString::fromStdString(dir.file("auto/defaults.json"));
    UserDefaults& d = UserDefaults::standard();
    auto onDisk = [&](const char* key) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(key)).toVariant() : QVariant();
    };
    const struct {
        const char* how;
        std::function<void()> after;
    } cases[] = {
        { "the loop's next turn", [&] { wait(0); } },
        { "terminate", [&] { Application::shared().terminate(); } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        // The file must go before setFile() reads it. Otherwise the second case would load the
        // values written by the first, storing them again would be no change, and nothing would be
        // written.
        QFile::remove(path);
        d.setFile(path);
        d.setBool(true, "NewCreateWindowTipHasShown");
        d.setInteger(2, "QuickPanelLayoutLeft");
        EXPECT_FALSE(QFile::exists(path)) << "written at once, not at the loop's turn";
        c.after();
        EXPECT_EQ(onDisk("NewCreateWindowTipHasShown"), QVariant(true));
        EXPECT_EQ(onDisk("QuickPanelLayoutLeft").toInt(), 2);
        // Lets anything still queued on the loop run before the file is removed for the next case
        // or the defaults are reset.
        wait(0);
    }
    d.reset();
}

TEST_F(ToolkitTest, RotationAsksTheRootControllerAndTurnsItsView)
{
    class Turning : public ViewController {
    public:
        bool allow = true;
        bool shouldAutorotateToInterfaceOrientation(InterfaceOrientation) override { return allow; }
    };
    auto window = makeRef<Window>(Screen::mainScreen().bounds());
    window->makeKeyAndVisible();
    auto controller = makeRef<Turning>();
    window->setRootViewController(controller);
    View* root = controller->view();
    // The screen is 768×1024, and the top 20 points are kept free of the root view, which leaves
    // 1004 for it.
    EXPECT_EQ(root->frame(), Rect(0, 20, 768, 1004));
    controller->allow = false;
    EXPECT_FALSE(window->rotateTo(InterfaceOrientation::LandscapeLeft));
    controller->allow = true;
    EXPECT_TRUE(window->rotateTo(InterfaceOrientation::LandscapeLeft));
    // Turned, the view lays itself out 1024 wide and 748 high (768 less 20). Its frame is the box
    // around it in the window, whose axes do not turn, so width and height are swapped there. The
    // tolerance allows for rounding in the rotation.
    EXPECT_EQ(root->bounds().size(), Size(1024, 748));
    Rect f = root->frame();
    EXPECT_NEAR(f.width(), 748, 1e-6);
    EXPECT_NEAR(f.height(), 1024, 1e-6);
    EXPECT_EQ(Application::shared().statusBarOrientation(), InterfaceOrientation::LandscapeLeft);
    window->setRootViewController(nullptr);
}

// A controller may load its view while it is being made: no owner holds it
// yet, and the load must not free it.
TEST_F(ToolkitTest, AViewLoadedInTheConstructorKeepsItsController)
{
    class Eager : public ViewController {
    public:
        Eager() { view()->setTag(7); }
    };
    auto controller = makeRef<Eager>();
    // The only reference is the test's own. The view points back at its controller without owning
    // it, otherwise the count would be 2 and the pair would keep each other alive.
    EXPECT_EQ(controller->refCount(), 1);
    ASSERT_TRUE(controller->isViewLoaded());
    EXPECT_EQ(controller->view()->tag(), 7);
    EXPECT_EQ(controller->view()->viewController(), controller.get());
}
