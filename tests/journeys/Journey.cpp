#include "tests/journeys/Journey.h"
#include "tests/support/Pictures.h"

#include <QBuffer>
#include <QDir>
#include <QDirIterator>
#include <set>
#include <atomic>
#include <cstdio>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QRegularExpression>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/BrisendaAppDelegate.h"
#include "app/LaunchServices.h"
#include "browser/pages/PageFileWriter.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "foundation/startup/WebCoreShell.h"
#include "foundation/thread/EngineCommandQueue.h"
#include "foundation/thread/ReentryThreadHelper.h"
#include "foundation/thread/WebCoreWorkerThread.h"
#include "hooks/documents/TextCodecProbe.h"
#include "platform/core/Clock.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Compositor.h"
#include "platform/ui/InputDriver.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"
#include "platform/ui/controls/TextField.h"
#include "platform/ui/controls/TextView.h"

namespace journey {

namespace {

// Real time a wait may take before the journey counts it as never coming.
constexpr double kWaitLimitSeconds = 30;
// What a quitting child prints once the user has asked it to quit.
constexpr char kQuitMark[] = "journey: quitting";
// What a child prints once it stands where the system is to kill it.
constexpr char kKillMark[] = "journey: kill me";
constexpr char kChildVariable[] = "BRISENDA_JOURNEY_QUITS";
// What a child takes from the test's own process: its data root, its peer.
constexpr char kRootVariable[] = "BRISENDA_JOURNEY_ROOT";
constexpr char kPeerPortVariable[] = "BRISENDA_JOURNEY_PEER_PORT";
constexpr char kPeerLogVariable[] = "BRISENDA_JOURNEY_PEER_LOG";
// The longest a user waits for the quit to end the process.
constexpr int kQuitLimitMs = 10000;
// Test-clock time moved per idle turn of a wait: the clock keeps pace with
// the engine thread, which runs on real time.
constexpr double kIdleStep = 0.02;
// How long the main thread's wait runs on real time before the clock keeper
// moves the test clock: a short wait is only slow (its question is answered),
// and inside a finger's press moving the clock would turn a tap into a long
// press on a busy machine; a question to a stuck engine still reaches its
// time-out (2 s) through the moved clock.
constexpr int64_t kQuietMs = 100;
constexpr int64_t kQuietInGestureMs = 1500;

int64_t steadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool near(QRgb p, QRgb c, int tolerance)
{
    return std::abs(qRed(p) - qRed(c)) <= tolerance && std::abs(qGreen(p) - qGreen(c)) <= tolerance
        && std::abs(qBlue(p) - qBlue(c)) <= tolerance;
}

bool shown(const ui::View& view)
{
    for (const ui::View* v = &view; v; v = v->superview()) {
        if (v->isHidden() || v->alpha() <= 0.01)
            return false;
    }
    return true;
}

QString textOf(ui::View& view)
{
    if (auto* label = dynamic_cast<ui::Label*>(&view))
        return label->text();
    if (auto* button = dynamic_cast<ui::Button*>(&view))
        return button->currentTitle();
    if (auto* field = dynamic_cast<ui::TextField*>(&view))
        return field->text();
    if (auto* text = dynamic_cast<ui::TextView*>(&view))
        return text->text();
    return QString();
}

void walk(ui::View& view, const std::function<bool(ui::View&)>& visit)
{
    if (!shown(view))
        return;
    if (visit(view))
        return;
    // Copy: a visit may change the tree.
    const std::vector<platform::RefPtr<ui::View>> subviews = view.subviews();
    for (const auto& sub : subviews)
        walk(*sub, visit);
}

} // namespace

double Picture::fractionNear(const QRect& rect, QRgb colour, int tolerance) const
{
    const QRect r = rect.intersected(image.rect());
    if (r.isEmpty())
        return 0;
    int count = 0;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            count += near(image.pixel(x, y), colour, tolerance);
    return double(count) / (r.width() * r.height());
}

QRect Picture::boxOf(QRgb colour, int tolerance, const QRect& within) const
{
    const QRect r = within.isNull() ? image.rect() : within.intersected(image.rect());
    int left = INT_MAX, top = INT_MAX, right = -1, bottom = -1;
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            if (!near(image.pixel(x, y), colour, tolerance))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    return right < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

int Picture::distinctColours(const QRect& rect, int step) const
{
    std::set<QRgb> seen;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); y += step)
        for (int x = r.left(); x <= r.right(); x += step)
            seen.insert(image.pixel(x, y) & 0xffffff);
    return int(seen.size());
}

Journey::Journey()
{
    const char* root = std::getenv(kRootVariable);
    m_root = inQuittingChild() && root ? std::string(root) : m_data.path();
}

Journey::~Journey()
{
    if (m_clockKeeper.joinable()) {
        m_stopClockKeeper = true;
        m_clockKeeper.join();
        platform::Clock::removeAdvanceListener(m_advanceListener);
    }
    // The browser stays up to the end of the process, like the engine thread.
    m_input.reset();
    (void)m_delegate.release();
    (void)m_services.release();
}

void Journey::SetUp()
{
    const char* port = std::getenv(kPeerPortVariable);
    const char* log = std::getenv(kPeerLogVariable);
    if (inQuittingChild() && port && log) {
        m_peer.attach(std::atoi(port), log);
    } else {
        ASSERT_TRUE(m_peer.start(m_scratch.file("requests.log"), {}, { "--with", "download_behaviours" })) << m_peer.error();
    }
    // A user who has seen the first-run guide and the new-tab tip: both cover the window.
    if (presetsTheGuideSeen())
        presetUserDefault(QStringLiteral("NewUserGuideHasShown"), true);
    if (presetsTheTipSeen())
        presetUserDefault(QStringLiteral("NewCreateWindowTipHasShown"), true);
    if (startsItself())
        start();
}

QByteArray Journey::pngOf(QRgb colour, int side)
{
    return testsupport::onePng(colour, side, QImage::Format_RGB32);
}

void Journey::presetSetting(const QString& key, const QString& value)
{
    // The first preset copies the bundle's user data; later ones edit that copy.
    if (!QFileInfo::exists(dataPath(QStringLiteral("Documents/Brisenda")))) {
        ASSERT_TRUE(QDir().mkpath(dataPath(QStringLiteral("Documents"))));
        ASSERT_TRUE(copyFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda"), dataPath(QStringLiteral("Documents/Brisenda"))));
    }
    QFile ini(dataPath(QStringLiteral("Documents/Brisenda/setting/defsetting.ini")));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QString text = QString::fromUtf8(ini.readAll());
    ini.close();
    const QRegularExpression line(QStringLiteral("(?m)^%1=.*$").arg(QRegularExpression::escape(key)));
    ASSERT_TRUE(text.contains(line)) << "no setting " << key.toStdString();
    text.replace(line, key + QLatin1Char('=') + value);
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(text.toUtf8());
}

void Journey::serveNamedHostsFrom(int port)
{
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), quint16(port)));
}

void Journey::presetUserDefault(const QString& key, bool value)
{
    const QString path = dataPath(QStringLiteral("Library/Preferences/UserDefaults.json"));
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QJsonObject values;
    if (file.open(QIODevice::ReadOnly))
        values = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    values.insert(key, value);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(values).toJson());
}

void Journey::start(const QString& address)
{
    static bool launchedBefore = false;
    ASSERT_FALSE(launchedBefore) << "one journey per process: run it with --gtest_filter (ctest does)";
    launchedBefore = true;
    // As app/main.cpp does, with the built bundle beside the binary (the
    // source tree's, plus the packed built-in pages).
    setDataRoot(QString::fromStdString(m_root));
    QString error;
    ASSERT_TRUE(prepareDataRoot(error)) << error.toStdString();
    setBundlePath(QStringLiteral(BRISENDA_BINARY_DIR "/app"));
    ui::Screen::mainScreen().setScale(1);
    textcodecs::setIcuDataDirectory();
    platform::Clock::useTestClock(1000.0, platform::Clock::now());
    m_advanceListener = platform::Clock::addAdvanceListener([this] { m_lastAdvanceMs = steadyMs(); });
    m_lastAdvanceMs = steadyMs();
    m_mainWaiter = &ReentryThreadHelper::waiterForCurrentThread();
    m_clockKeeper = std::thread([this] { keepClock(); });
    m_services = std::make_unique<LaunchServices>();
    m_delegate = std::make_unique<BrisendaAppDelegate>(*m_services);
    ui::Application::shared().setDelegate(m_delegate.get());
    ASSERT_TRUE(ui::Application::shared().launch(address.isEmpty() ? QStringList() : QStringList { address }));
    ASSERT_TRUE(m_delegate->window());
    m_input = std::make_unique<ui::InputDriver>(*m_delegate->window());
    m_started = true;
    // The splash gives way to the browser's bars: ready once the address field is there.
    ASSERT_TRUE(waitFor([&] { return addressFieldView() != nullptr; })) << visibleTexts().join(QLatin1Char('|')).toStdString();
}

ui::View* Journey::addressFieldView()
{
    const QPoint at(int(addressField().x()), int(addressField().y()));
    return findView([&](ui::View& v) { return dynamic_cast<ui::TextField*>(&v) && windowRect(v).contains(at); });
}

ui::Window& Journey::window() { return *m_delegate->window(); }

// While a finger is on the glass the driver's steps say how long it stays;
// a main thread merely slow under load must not stretch a tap into a long press.
class Journey::Gesture {
public:
    explicit Gesture(Journey& journey)
        : m_journey(journey)
    {
        m_journey.m_inGesture = true;
    }
    ~Gesture()
    {
        m_journey.m_lastAdvanceMs = steadyMs();
        m_journey.m_inGesture = false;
    }

private:
    Journey& m_journey;
};

void Journey::tap(ui::Point at)
{
    Gesture gesture(*this);
    m_input->tap(at);
}

void Journey::longPress(ui::Point at, double seconds)
{
    Gesture gesture(*this);
    m_input->longPress(at, seconds);
}

void Journey::drag(ui::Point from, ui::Point to, double seconds)
{
    Gesture gesture(*this);
    m_input->drag(from, to, seconds);
}

void Journey::pinch(ui::Point centre, double fromDistance, double toDistance)
{
    Gesture gesture(*this);
    m_input->pinch(centre, fromDistance, toDistance);
}

void Journey::type(const QString& text) { m_input->typeText(text); }
void Journey::key(ui::Key k) { m_input->pressKey(k); }
void Journey::pass(double seconds) { m_input->wait(seconds); }

void Journey::keepClock()
{
    while (!m_stopClockKeeper.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        // In a gesture only a wait of the main thread (a bounded question) counts.
        if (m_inGesture.load() && m_mainWaiter->state() != ReentryThreadHelper::kWaiting) {
            m_lastAdvanceMs = steadyMs();
            continue;
        }
        const int64_t quiet = steadyMs() - m_lastAdvanceMs.load();
        if (quiet >= (m_inGesture.load() ? kQuietInGestureMs : kQuietMs))
            platform::Clock::advance(quiet / 1000.0);
    }
}

bool Journey::waitFor(const std::function<bool()>& done)
{
    platform::RunLoop& loop = platform::RunLoop::main();
    auto woken = std::make_shared<std::atomic<bool>>(false);
    const int listener = loop.addWakeListener([woken] { woken->store(true); });
    QElapsedTimer real, sinceStep;
    real.start();
    sinceStep.start();
    bool result = true;
    while (!done()) {
        if (real.elapsed() > kWaitLimitSeconds * 1000) {
            result = false;
            break;
        }
        // The clock keeps pace with real time, also while posts keep coming.
        if (sinceStep.elapsed() >= kIdleStep * 1000) {
            m_input->wait(kIdleStep);
            sinceStep.restart();
            continue;
        }
        bool ran = false;
        while (loop.serveOnce())
            ran = true;
        if (ran)
            continue;
        // Woken by what the other threads post, or the step's time is up.
        woken->store(false);
        loop.runUntil([&] { return woken->load(); }, kIdleStep - sinceStep.elapsed() / 1000.0);
    }
    loop.removeWakeListener(listener);
    if (!result)
        keepPictureOfFailedWait();
    return result;
}

void Journey::keepPictureOfFailedWait()
{
    // For whoever reads the failure: BRISENDA_JOURNEY_PICTURES names a folder.
    const QByteArray folder = qgetenv("BRISENDA_JOURNEY_PICTURES");
    if (folder.isEmpty())
        return;
    static int count = 0;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString name = QString::fromLatin1(test ? test->name() : "journey").replace(QLatin1Char('/'), QLatin1Char('_'));
    const QString path = QString::fromLocal8Bit(folder) + QLatin1Char('/') + name + QStringLiteral("-%1.png").arg(++count);
    picture().image.save(path);
    std::fprintf(stderr, "journey: a wait gave up; the window then: %s\n  texts: %s\n", qPrintable(path),
                 qPrintable(visibleTexts().join(QLatin1String(" | "))));
}

Picture Journey::picture() { return Picture { ui::Compositor::compose(window()) }; }

bool Journey::pageShows(QRgb colour) { return picture().fractionNear(QRect(0, 200, 768, 600), colour, 8) > 0.99; }

std::optional<QRect> Journey::waitForColour(QRgb colour, int minimumPixels, const QRect& area)
{
    const QRect within = area.isNull() ? pageArea() : area;
    std::optional<QRect> box;
    waitFor([&] {
        const Picture p = picture();
        const QRect b = p.boxOf(colour, 8, within);
        if (b.isEmpty())
            return false;
        const double share = p.fractionNear(b, colour, 8);
        if (share * b.width() * b.height() < minimumPixels)
            return false;
        box = b;
        return true;
    });
    return box;
}

bool Journey::settle()
{
    return waitFor([] { return !ui::Layer::animationsRunning(); });
}

bool Journey::atRest()
{
    QImage last;
    int still = 0;
    return waitFor([&] {
        const QImage now = picture().image;
        still = now == last ? still + 1 : 0;
        last = now;
        return still >= 10;
    });
}

bool Journey::waitForPixel(ui::Point at, QRgb colour, int tolerance)
{
    return waitFor([&] { return near(picture().at(int(at.x()), int(at.y())), colour, tolerance); });
}

QStringList Journey::visibleTexts()
{
    // As the window would be drawn now.
    window().layoutIfNeeded();
    QStringList texts;
    walk(window(), [&](ui::View& v) {
        const QString t = textOf(v);
        if (!t.isEmpty())
            texts << t;
        return false;
    });
    return texts;
}

ui::View* Journey::findView(const std::function<bool(ui::View&)>& accept)
{
    window().layoutIfNeeded();
    ui::View* found = nullptr;
    walk(window(), [&](ui::View& v) {
        if (found)
            return true;
        if (accept(v))
            found = &v;
        return found != nullptr;
    });
    return found;
}

QRect Journey::windowRect(const ui::View& view)
{
    const ui::Rect r = view.convertRectToView(view.bounds(), nullptr);
    return QRectF(r.x(), r.y(), r.width(), r.height()).toAlignedRect();
}

std::optional<QRect> Journey::textBox(const QString& text)
{
    ui::View* view = findView([&](ui::View& v) { return textOf(v) == text; });
    if (!view)
        return std::nullopt;
    return windowRect(*view);
}

std::optional<QRect> Journey::waitForText(const QString& text)
{
    std::optional<QRect> box;
    // Where it stands once the views have come to rest: a tap lands there.
    waitFor([&] {
        box = ui::Layer::animationsRunning() ? std::nullopt : textBox(text);
        return box.has_value();
    });
    return box;
}

std::vector<testsupport::PeerRequest> Journey::requests() const
{
    std::vector<testsupport::PeerRequest> all;
    for (const std::string& line : m_peer.requests())
        all.push_back(testsupport::PeerRequest::fromLine(line));
    return all;
}

std::optional<testsupport::PeerRequest> Journey::waitForRequest(const QString& path)
{
    std::optional<testsupport::PeerRequest> found;
    waitFor([&] {
        for (const testsupport::PeerRequest& r : requests()) {
            if (r.path.startsWith(path)) {
                found = r;
                return true;
            }
        }
        return false;
    });
    return found;
}

void Journey::openAddress(const QString& address)
{
    tap(addressField());
    type(address);
    key(ui::Key::Return);
}

void Journey::replaceAddress(const QString& address)
{
    tap(addressField());
    pass(0.5);
    auto* field = static_cast<ui::TextField*>(addressFieldView());
    ASSERT_TRUE(field);
    const QRect at = windowRect(*field);
    const ui::Rect clear = field->clearButtonRectForBounds(field->bounds());
    tap(ui::Point(at.x() + clear.x() + clear.width() / 2, at.y() + clear.y() + clear.height() / 2));
    type(address);
    key(ui::Key::Return);
}

int Journey::childRun()
{
    const char* run = std::getenv(kChildVariable);
    return run ? std::max(1, std::atoi(run)) : 0;
}

namespace {

// Runs the current journey again in a child for the run, until it prints the
// mark or ends; the child is left running once it printed the mark.
void startChild(QProcess& child, int run, const std::string& root, int peerPort, const std::string& peerLog,
    const char* mark, QByteArray& output)
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QString::number(run));
    env.insert(QString::fromLatin1(kRootVariable), QString::fromStdString(root));
    env.insert(QString::fromLatin1(kPeerPortVariable), QString::number(peerPort));
    env.insert(QString::fromLatin1(kPeerLogVariable), QString::fromStdString(peerLog));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/proc/self/exe"),
                { QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name())) });
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer real;
    real.start();
    // The journey itself: bounded only so that a hang fails here.
    while (!output.contains(mark) && child.state() != QProcess::NotRunning && real.elapsed() < 180000) {
        child.waitForReadyRead(1000);
        output += child.readAllStandardOutput();
    }
}

} // namespace

void Journey::expectTheChildQuits(int run)
{
    QProcess child;
    QByteArray output;
    startChild(child, run, m_root, m_peer.port(), m_peer.logPath(), kQuitMark, output);
    const bool quitting = output.contains(kQuitMark);
    const bool ended = child.state() == QProcess::NotRunning || child.waitForFinished(quitting ? kQuitLimitMs : 0);
    output += child.readAllStandardOutput();
    if (!ended) {
        child.kill();
        child.waitForFinished();
    }
    EXPECT_TRUE(quitting) << "the journey never got to quitting:\n" << output.toStdString();
    EXPECT_TRUE(ended) << "the browser did not end after the user quit";
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(child.exitCode(), 0) << output.toStdString();
}

void Journey::expectTheChildIsKilled(int run)
{
    QProcess child;
    QByteArray output;
    startChild(child, run, m_root, m_peer.port(), m_peer.logPath(), kKillMark, output);
    const bool waiting = output.contains(kKillMark);
    if (child.state() != QProcess::NotRunning) {
        child.terminate();
        if (!child.waitForFinished(kQuitLimitMs)) {
            child.kill();
            child.waitForFinished();
        }
    }
    output += child.readAllStandardOutput();
    EXPECT_TRUE(waiting) << "the journey never got to its end:\n" << output.toStdString();
    // The journey's own failures show in what it printed before the kill.
    EXPECT_FALSE(output.contains("[  FAILED  ]") || output.contains("Failure")) << output.toStdString();
}

void Journey::awaitTheKill()
{
    std::printf("%s\n", kKillMark);
    std::fflush(stdout);
    if (::testing::Test::HasFailure()) {
        std::fflush(stderr);
        std::_Exit(1);
    }
    for (;;)
        pass(1.0);
}

void Journey::quit()
{
    std::printf("%s\n", kQuitMark);
    std::fflush(stdout);
    const int code = ::testing::Test::HasFailure() ? 1 : 0;
    // As main() goes down once the window's loop has stopped.
    m_input.reset();
    ui::Application& application = ui::Application::shared();
    application.terminate();
    application.setDelegate(nullptr);
    m_delegate.reset();
    m_services.reset();
    // As main() does: what was handed to the file writer is on disk first.
    PageFileWriter::instance().flush();
    // A child's peer belongs to the test's own process: it stays up.
    m_peer.stop();
    // Nothing runs destructors past here: the child's own unused folders go now.
    if (m_root != m_data.path())
        QDir(QString::fromStdString(m_data.path())).removeRecursively();
    QDir(QString::fromStdString(m_scratch.path())).removeRecursively();
    if (WebCoreWorkerThread* engine = EngineCommandQueue::engineThread())
        engine->stopFor(kEngineStopSeconds);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(code);
}

QString Journey::url(const QString& path) const { return QString::fromStdString(m_peer.url(path.toStdString())); }

QString Journey::dataPath(const QString& relative) const { return QString::fromStdString(m_root) + relative; }

QString Journey::findData(const QString& name) const
{
    QDirIterator it(dataPath(QString()), { name }, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

} // namespace journey
