#include "tests/journeys/Journey.h"
#include "tests/journeys/FixtureColours.h"

#include "browser/tabbar/TabView.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/Button.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"
#include "platform/ui/controls/TextField.h"

namespace {

using journey::Journey;

constexpr QRgb kTitledBlue = qRgb(0x30, 0x50, 0xc0);
constexpr QRgb kPurple = qRgb(0xa0, 0x00, 0xa0);

QString text(const char* key) { return LanguageImpl::localizedString(QString::fromLatin1(key)); }

// The toolbar's buttons, 32 points square, centred on these points.
const ui::Point kBack(26, 78);
const ui::Point kForward(78, 78);
const ui::Point kHome(130, 78);
const ui::Point kBookmarks(182, 78);
const ui::Point kMenu(742, 78);

class Buttons : public Journey {
protected:
    ui::TextField* field() { return static_cast<ui::TextField*>(addressFieldView()); }
    // The field shows the address without its scheme once the page is in.
    bool fieldShows(const QString& address)
    {
        ui::TextField* f = field();
        return f && f->text() == QString(address).remove(QStringLiteral("http://"));
    }
    bool shows(QRgb colour) { return picture().fractionNear(QRect(0, 200, 768, 600), colour, 8) > 0.99; }
    // The address bar's right button: refresh at rest, stop while loading.
    ui::Button* rightButton()
    {
        ui::TextField* f = field();
        return f ? dynamic_cast<ui::Button*>(f->rightView()) : nullptr;
    }
    bool rightButtonShows(const char* image)
    {
        ui::Button* button = rightButton();
        platform::RefPtr<ui::Image> shown = button ? button->currentImage() : nullptr;
        platform::RefPtr<ui::Image> expected = ui::Image::imageNamed(QLatin1String(image));
        return shown && expected && shown->qimage() == expected->qimage();
    }
    ui::Button* buttonAt(const QPoint& at)
    {
        return static_cast<ui::Button*>(findView([&](ui::View& v) { return dynamic_cast<ui::Button*>(&v) && windowRect(v).contains(at); }));
    }
    int requestsFor(const QString& path)
    {
        int count = 0;
        for (const testsupport::PeerRequest& r : requests())
            count += r.path == path;
        return count;
    }
    TabView* tabBar() { return static_cast<TabView*>(findView([](ui::View& v) { return dynamic_cast<TabView*>(&v) != nullptr; })); }
    size_t tabCount()
    {
        TabView* bar = tabBar();
        return bar ? bar->tabItems().size() : 0;
    }
    std::string texts() { return visibleTexts().join(QLatin1Char('|')).toStdString(); }
    // "+" in the tab bar: a second tab comes.
    void addSecondTab()
    {
        TabView* bar = tabBar();
        ASSERT_TRUE(bar && bar->addButton());
        tap(windowRect(*bar->addButton()));
        ASSERT_TRUE(waitFor([&] { return tabCount() == 2; })) << texts();
    }
};

// Back and forward walk the tab's pages, refresh asks the peer again, and
// stop ends a load that would run on: each shows what it did.
TEST_F(Buttons, BackForwardRefreshAndStop)
{
    const QString first = url("/journeys/titled.html");
    const QString second = url("/journeys/target.html");
    openAddress(first);
    ASSERT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); }));
    pass(1.0);
    replaceAddress(second);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(second); }));
    pass(1.0);

    tap(kBack);
    EXPECT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); })) << field()->text().toStdString();
    pass(1.0);
    tap(kForward);
    EXPECT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(second); })) << field()->text().toStdString();
    pass(1.0);

    ASSERT_TRUE(rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"));
    const int asked = requestsFor(QStringLiteral("/journeys/target.html"));
    ui::Button* refresh = rightButton();
    ASSERT_TRUE(refresh);
    tap(windowRect(*refresh));
    EXPECT_TRUE(waitFor([&] { return requestsFor(QStringLiteral("/journeys/target.html")) > asked; }));
    EXPECT_TRUE(waitFor([&] { return shows(kPurple) && rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); }));
    pass(1.0);

    // A page whose body keeps coming for a minute.
    replaceAddress(url("/slow?pieces=120&delay=0.5"));
    ASSERT_TRUE(waitForRequest(QStringLiteral("/slow?pieces=120")));
    ASSERT_TRUE(waitFor([&] { return rightButtonShows("toolbar/top_toolbar_input_close_nor.png"); }));
    pass(0.5);
    ui::Button* stop = rightButton();
    ASSERT_TRUE(stop);
    tap(windowRect(*stop));
    EXPECT_TRUE(waitFor([&] { return rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); }));
}

// A move inside the shown page, typed or tapped, and back from it, each end
// at rest: the stop button turns back to refresh. (anchor-links.html: a
// green link to #here, a teal block far down the page.)
TEST_F(Buttons, AMoveInsideThePageEndsAtRest)
{
    const QString page = url("/journeys/anchor-links.html");
    const auto atRest = [&] { return rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); };
    const auto blockAtTop = [&] {
        const QRect box = picture().boxOf(journey::colours::kTeal, 8, pageArea());
        return !box.isEmpty() && std::abs(box.top() - pageArea().top()) <= 2;
    };
    const auto linkShown = [&] { return picture().fractionNear(QRect(470, 185, 100, 80), journey::colours::kGreen, 8) > 0.9; };
    openAddress(page);
    ASSERT_TRUE(waitFor([&] { return linkShown() && atRest(); }));
    pass(1.0);

    // The field, tapped, holds the whole address with the caret at its end:
    // typed text is appended to it.
    const auto typeAtTheEnd = [&](const char* text) {
        tap(addressField());
        pass(0.5);
        type(QString::fromLatin1(text));
        key(ui::Key::Return);
    };
    const struct {
        const char* what;
        std::function<void()> act;
        QString address;
        std::function<bool()> shown;
    } steps[] = {
        { "a tapped in-page link", [&] { tap(ui::Point(520, 225)); }, page + QStringLiteral("#here"), blockAtTop },
        // (Back inside the page keeps the shown position: only the bar is judged.)
        { "back from it", [&] { tap(kBack); }, page, [] { return true; } },
        { "a typed anchor", [&] { typeAtTheEnd("#here"); }, page + QStringLiteral("#here"), blockAtTop },
        { "a typed anchor of no element", [&] { typeAtTheEnd("abcxy"); }, page + QStringLiteral("#hereabcxy"), blockAtTop },
        { "back from that", [&] { tap(kBack); }, page + QStringLiteral("#here"), [] { return true; } },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        step.act();
        EXPECT_TRUE(waitFor([&] { return step.shown() && fieldShows(step.address) && atRest(); }))
            << "the field shows " << field()->text().toStdString() << (atRest() ? ", at rest" : ", loading") << "; " << texts();
        pass(1.0);
    }
}

// A typed internal address the browser refuses loads nothing: the page shown
// stays, and the bar comes back to rest on its address.
TEST_F(Buttons, ARefusedInternalAddressEndsAtRestOnThePageShown)
{
    const QString page = url("/journeys/titled.html");
    const auto atRest = [&] { return rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); };
    openAddress(page);
    ASSERT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(page) && atRest(); }));
    pass(1.0);
    replaceAddress(QStringLiteral("ext:nothing-of-ours"));
    EXPECT_TRUE(waitFor([&] { return fieldShows(page) && atRest(); }))
        << "the field shows " << field()->text().toStdString() << (atRest() ? ", at rest" : ", loading");
    // Once the field's suggestions have gone from over it.
    EXPECT_TRUE(waitFor([&] { return shows(kTitledBlue); }));
    EXPECT_TRUE(textBox(QStringLiteral("Titled page")));
}

// Typing at the end of an address longer than the field: the field shows
// the caret, beside the typed text, at its right end.
TEST_F(Buttons, TheFieldShowsTheCaretAtTheEndOfALongAddress)
{
    const QString page = url("/journeys/anchor-links.html#") + QString(80, QLatin1Char('a'));
    openAddress(page);
    ASSERT_TRUE(waitFor([&] { return fieldShows(page) && rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); }));
    pass(1.0);
    tap(addressField());
    pass(0.5);
    type(QStringLiteral("xyz"));
    ASSERT_TRUE(settle());
    ASSERT_TRUE(field() && field()->text().endsWith(QStringLiteral("axyz")));
    const QRect shown = windowRect(*field());
    const QRect caret = picture().boxOf(qRgb(66, 107, 242), 8, shown);
    ASSERT_FALSE(caret.isEmpty()) << "no caret in the field";
    EXPECT_GT(caret.left(), shown.center().x());
    EXPECT_LT(caret.right(), shown.right());
    // The typed letters stand just before it.
    const QRect beside(caret.left() - 24, caret.top(), 22, caret.height());
    EXPECT_GT(picture().distinctColours(beside), 3);
}

// The bookmarks button opens the bookmarks and history panel, the menu
// button the settings menu.
TEST_F(Buttons, BookmarksAndMenuOpenTheirPanels)
{
    const struct {
        const char* what;
        ui::Point button;
        QString shows;
    } panels[] = {
        { "bookmarks", kBookmarks, text("Bookmark") },
        { "menu", kMenu, text("SystemSetting") },
    };
    for (const auto& panel : panels) {
        SCOPED_TRACE(panel.what);
        pass(1.0);
        ASSERT_FALSE(textBox(panel.shows)) << texts();
        tap(panel.button);
        EXPECT_TRUE(waitForText(panel.shows)) << texts();
        // A tap beside the panel puts it away.
        tap(ui::Point(384, 1000));
        EXPECT_TRUE(waitFor([&] { return !ui::Layer::animationsRunning() && !textBox(panel.shows); })) << texts();
    }
}

// The Go button beside the field opens what was typed, as Return does.
TEST_F(Buttons, GoOpensTheTypedAddress)
{
    const QString address = url("/journeys/target.html");
    tap(addressField());
    pass(0.5);
    type(address);
    ASSERT_FALSE(text("Goto").isEmpty()) << "the Go button's word";
    std::optional<QRect> go = waitForText(text("Goto"));
    ASSERT_TRUE(go) << texts();
    tap(*go);
    EXPECT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); }));
}

// Home leaves the page shown for the home page: the tab and the field tell.
// (What the home page draws is the start page's own journey.)
TEST_F(Buttons, HomeLeavesThePage)
{
    const QString address = url("/journeys/target.html");
    openAddress(address);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); }));
    pass(1.0);
    tap(kHome);
    EXPECT_TRUE(waitFor([&] { return field() && field()->text().isEmpty(); })) << field()->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return !textBox(QStringLiteral("Target")); })) << texts();
    // On the home page the button is off.
    ui::Button* home = buttonAt(QPoint(int(kHome.x()), int(kHome.y())));
    ASSERT_TRUE(home);
    EXPECT_TRUE(waitFor([&] { return !home->isEnabled(); }));
}

// The start page after Home from a wide page looks as it does in a new tab:
// laid out at the screen's width, not at the wide page's.
TEST_F(Buttons, HomeAfterAWidePageShowsTheStartPageAtTheScreensWidth)
{
    constexpr QRgb kStartPage = qRgb(0xf4, 0xf2, 0xef);
    // The start page's selected tab button, once it stands in full colour.
    constexpr QRgb kSelected = qRgb(0x6b, 0x7f, 0x99);
    auto selectedButton = [&] { return picture().boxOf(kSelected, 8, QRect(0, 100, 768, 100)); };
    // The page fades in: its box once two looks half a second apart agree.
    auto standingButton = [&] {
        QRect last;
        EXPECT_TRUE(waitFor([&] { return selectedButton().width() > 40; }));
        for (int i = 0; i < 20 && selectedButton() != last; ++i) {
            last = selectedButton();
            pass(0.5);
        }
        return last;
    };
    const QString address = url("/journeys/target.html");
    openAddress(address);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); }));
    pass(1.0);
    // The start page in a new tab, then back to the wide page and Home.
    ASSERT_NO_FATAL_FAILURE(addSecondTab());
    ASSERT_TRUE(waitForColour(kStartPage, 5000));
    const QRect inANewTab = standingButton();
    ASSERT_FALSE(inANewTab.isEmpty());
    ASSERT_TRUE(tabBar()->getItem(0));
    tap(windowRect(*tabBar()->getItem(0)));
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); }));
    pass(1.0);
    tap(kHome);
    ASSERT_TRUE(waitForColour(kStartPage, 5000));
    QRect afterHome;
    EXPECT_TRUE(waitFor([&] {
        afterHome = selectedButton();
        return afterHome == inANewTab;
    })) << "after Home " << afterHome.x() << "," << afterHome.y() << " " << afterHome.width() << "x" << afterHome.height()
        << ", in a new tab " << inANewTab.x() << "," << inANewTab.y() << " " << inANewTab.width() << "x" << inANewTab.height();
}

// Back from the home page brings the page before it, at rest: refresh, its
// short address, and back still on for the start page before it.
TEST_F(Buttons, BackAfterHomeBringsThePageAtRest)
{
    const QString address = url("/journeys/target.html");
    openAddress(address);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); }));
    pass(1.0);
    tap(kHome);
    ASSERT_TRUE(waitFor([&] { return field() && field()->text().isEmpty(); })) << field()->text().toStdString();
    ui::Button* back = buttonAt(QPoint(int(kBack.x()), int(kBack.y())));
    ASSERT_TRUE(back);
    EXPECT_TRUE(waitFor([&] { return back->isEnabled(); })) << "back on the home page";
    pass(1.0);
    tap(kBack);
    EXPECT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(address); })) << field()->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return rightButtonShows("toolbar/top_toolbar_input_refresh_nor.png"); }));
    EXPECT_TRUE(back->isEnabled());
}

// The tab bar: "+" adds a tab in front, a tap on a tab brings its page, a
// tab's close button closes it and the other tab's page stays.
TEST_F(Buttons, NewTabSwitchAndClose)
{
    const QString first = url("/journeys/titled.html");
    const QString second = url("/journeys/target.html");
    openAddress(first);
    ASSERT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); }));
    pass(1.0);
    ASSERT_NO_FATAL_FAILURE(addSecondTab());
    TabView* bar = tabBar();
    // The new tab shows the start page: nothing of the other tab's address.
    EXPECT_TRUE(waitFor([&] { return field() && field()->text().isEmpty(); })) << field()->text().toStdString();
    pass(1.0);
    replaceAddress(second);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(second); }));
    pass(1.0);

    ASSERT_TRUE(bar->getItem(0));
    tap(windowRect(*bar->getItem(0)));
    EXPECT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); })) << field()->text().toStdString();
    pass(1.0);

    // The shown tab's close button, at the tab's right end.
    const QRect tab = windowRect(*bar->getItem(0));
    tap(ui::Point(tab.left() + 213, tab.top() + 20));
    EXPECT_TRUE(waitFor([&] { return tabCount() == 1; }));
    EXPECT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(second); })) << field()->text().toStdString();
    EXPECT_TRUE(waitForText(QStringLiteral("Target"))) << texts();
}

// A long press on a tab offers to close the other pages: the pressed tab
// stays, with its page.
TEST_F(Buttons, ALongPressOnATabClosesTheOthers)
{
    const QString first = url("/journeys/titled.html");
    const QString second = url("/journeys/target.html");
    openAddress(first);
    ASSERT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); }));
    pass(1.0);
    TabView* bar = tabBar();
    ASSERT_TRUE(bar && bar->addButton());
    tap(windowRect(*bar->addButton()));
    ASSERT_TRUE(waitFor([&] { return tabCount() == 2; })) << texts();
    pass(1.0);
    replaceAddress(second);
    ASSERT_TRUE(waitFor([&] { return shows(kPurple) && fieldShows(second); }));
    pass(1.0);

    // The first tab, pressed near its left end (clear of its close button).
    const QRect tab = windowRect(*bar->getItem(0));
    longPress(ui::Point(tab.left() + 80, tab.center().y()));
    std::optional<QRect> others = waitForText(text("CloseAllButThis"));
    ASSERT_TRUE(others) << texts();
    EXPECT_TRUE(textBox(text("CloseAllTabs")));
    tap(*others);
    EXPECT_TRUE(waitFor([&] { return tabCount() == 1; }));
    EXPECT_TRUE(waitFor([&] { return shows(kTitledBlue) && fieldShows(first); })) << field()->text().toStdString();
    EXPECT_TRUE(waitFor([&] { return !textBox(QStringLiteral("Target")); })) << texts();
}

} // namespace
