#pragma once
// RunLoop.h first: Qt's "forever" macro must not see it.
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/ui/Geometry.h"
#include "platform/ui/Responder.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/PeerRequest.h"
#include "tests/support/TempDir.h"

class BrisendaAppDelegate;
class ReentryThreadHelper;
class LaunchServices;

namespace ui {
class InputDriver;
class View;
class Window;
}

namespace journey {

// A composed window picture and the measures a journey judges it by.
struct Picture {
    QImage image;

    // Share of the rectangle's pixels within `tolerance` of the colour, per channel.
    double fractionNear(const QRect& rect, QRgb colour, int tolerance = 24) const;
    // The bounding box of the pixels near the colour; empty when none.
    QRect boxOf(QRgb colour, int tolerance = 24, const QRect& within = QRect()) const;
    QRgb at(int x, int y) const { return image.pixel(x, y); }
    // How many colours the rectangle holds, every `step`-th pixel each way:
    // a drawn picture has many, a placeholder or an empty spot few.
    int distinctColours(const QRect& rect, int step = 1) const;
};

// The whole browser, started as app/main.cpp starts it, on a fresh data root
// and with the HTTP peer serving tests/fixtures, driven only through the
// input driver. Each journey runs in a process of its own (ctest runs them so):
// the engine thread lives to the end of the process.
class Journey : public ::testing::Test {
protected:
    Journey();
    ~Journey() override;
    void SetUp() override;

    // Before start(): a user-defaults value the first run should find.
    void presetUserDefault(const QString& key, bool value);
    // Before start(): a stored setting's value ("EnableSmartReader", "true"),
    // as the data root's settings (a copy of the bundle's user data) say from
    // the first run on.
    void presetSetting(const QString& key, const QString& value);
    // Before start(): the user's scripts off.
    void presetScriptsOff() { presetSetting(QStringLiteral("EnableJavaScript"), QStringLiteral("false")); }
    // Launches the browser (SetUp does it unless startsItself() says not),
    // with the command line's address when one is given.
    void start(const QString& address = QString());
    virtual bool startsItself() const { return true; }
    // SetUp presets the first-run guide as seen unless a journey is about it.
    virtual bool presetsTheGuideSeen() const { return true; }
    // And the new-tab tip, unless a journey is about it.
    virtual bool presetsTheTipSeen() const { return true; }

    // Input at window points; each moves the test clock by its own duration.
    void tap(ui::Point at);
    void tap(const QRect& box) { tap(centreOf(box)); }
    void longPress(ui::Point at, double seconds = 1.0);
    void drag(ui::Point from, ui::Point to, double seconds = 0.3);
    void pinch(ui::Point centre, double fromDistance, double toDistance);
    void type(const QString& text);
    void key(ui::Key key);
    // Lets `seconds` of test-clock time pass, serving what becomes due.
    void pass(double seconds);

    // Waits, serving the main loop and moving the test clock while nothing
    // else is left to run, until `done` answers true. False after a long
    // stretch of real time (the journey then fails).
    bool waitFor(const std::function<bool()>& done);
    // Until some of the area (default: the page under the bars) shows the
    // colour; the box where it shows.
    std::optional<QRect> waitForColour(QRgb colour, int minimumPixels = 16, const QRect& area = QRect());
    // Until no view animation runs any more (a sheet has come or gone).
    bool settle();
    // Until the picture holds still over a few turns of the clock (a fling
    // has come to rest).
    bool atRest();
    // Until the pixel shows the colour.
    bool waitForPixel(ui::Point at, QRgb colour, int tolerance = 24);
    // Until a visible view shows the text and nothing moves any more; the
    // text's box in the window.
    std::optional<QRect> waitForText(const QString& text);
    // Until the peer has logged a request whose path starts with `path`.
    std::optional<testsupport::PeerRequest> waitForRequest(const QString& path);

    // What the user sees.
    Picture picture();
    // The page fills the middle of the screen with the colour.
    bool pageShows(QRgb colour);
    // Every text a visible view shows, in tree order.
    QStringList visibleTexts();
    std::optional<QRect> textBox(const QString& text);
    // The window rectangle of a view, or of the first visible view the test accepts.
    QRect windowRect(const ui::View& view);
    ui::View* findView(const std::function<bool(ui::View&)>& accept);
    std::vector<testsupport::PeerRequest> requests() const;

    // Where things stand on the screen of a 768 × 1024 tablet in portrait.
    static ui::Point addressField() { return ui::Point(400, 65); }
    // The window below the status bar, the tab bar and the toolbar.
    static QRect pageArea() { return QRect(0, 100, 768, 924); }
    // The address bar's field, once the browser's bars are up.
    ui::View* addressFieldView();
    static ui::Point centreOf(const QRect& box) { return ui::Point(box.x() + box.width() / 2.0, box.y() + box.height() / 2.0); }
    // Types an address into the address bar and presses Return.
    void openAddress(const QString& url);
    // The same over a shown address: the field's clear button first, as a user does.
    void replaceAddress(const QString& url);

    // Journeys that end with the user quitting run in a process of their
    // own. In the test's own process: runs this journey again in a child
    // (SetUp launches nothing there) and judges how that child ended. The
    // child works on the data root and the peer of the test's own process,
    // so a journey that runs children in turn (run 1, then run 2) sees what
    // a restart keeps, and the test's own process can judge the data root
    // and the peer's log after them.
    static bool inQuittingChild() { return childRun() > 0; }
    // The run a child was started for; 0 in the test's own process.
    static int childRun();
    void expectTheChildQuits(int run = 1);
    // In the child: the user closes the browser; the process goes down as
    // main() takes it down and ends, with 1 when the journey saw a failure.
    [[noreturn]] void quit();
    // The same run, ended by the system instead (SIGTERM, as a shutdown or a
    // task manager sends it): the child calls awaitTheKill() where that
    // comes, and keeps serving until it does.
    void expectTheChildIsKilled(int run = 1);
    [[noreturn]] void awaitTheKill();

    // Before start(): loads for named hosts (the maker's own among them) reach
    // the loopback peer on `port`, named as the process's HTTP proxy (the
    // platform's setting, which the network stack honours as a system's);
    // loopback addresses stay direct. The own-host rules still judge the
    // host's name.
    static void serveNamedHostsFrom(int port);

    // A PNG picture of one colour, as a server sends an icon or a logo.
    static QByteArray pngOf(QRgb colour, int side = 64);

    QString url(const QString& path) const;
    // A path under the data root.
    QString dataPath(const QString& relative) const;
    // The first file of that name anywhere under the data root; empty when none.
    QString findData(const QString& name) const;
    ui::Window& window();

private:
    void keepPictureOfFailedWait();

    testsupport::TempDir m_data;
    // The data root in use: m_data's, or in a child the test's own process's.
    std::string m_root;
    testsupport::TempDir m_scratch;
    testsupport::HttpPeer m_peer;
    std::unique_ptr<LaunchServices> m_services;
    std::unique_ptr<BrisendaAppDelegate> m_delegate;
    std::unique_ptr<ui::InputDriver> m_input;
    bool m_started = false;
    // Moves the test clock at real pace while the main thread is held in a
    // user action (a bounded question inside a tap); waits move it themselves.
    void keepClock();
    class Gesture;
    std::thread m_clockKeeper;
    std::atomic<bool> m_stopClockKeeper { false };
    std::atomic<int64_t> m_lastAdvanceMs { 0 };
    std::atomic<bool> m_inGesture { false };
    ReentryThreadHelper* m_mainWaiter = nullptr;
    int m_advanceListener = -1;
};

} // namespace journey
