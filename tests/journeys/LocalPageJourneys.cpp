#include "tests/journeys/Journey.h"

#include "foundation/files/VqFileUtil.h"
#include "foundation/languages/LanguageImpl.h"
#include "platform/ui/controls/TextField.h"
#include "net/codec/ProtocolKeys.h"
#include "net/codec/XorScrambler.h"
#include "services/proto/ResourceMessages.h"

#include <QDir>
#include <QFile>
#include <QImage>

#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using journey::Journey;

// The built-in pages' own colours (res/localpages/).
constexpr QRgb kRetryButton = 0xff2a7ae2;
// The start page's slot pictures (res/Themes/Classic/Images/core): an empty
// slot's face, and the icon of a site that has none of its own yet.
constexpr QRgb kEmptySlot = 0xfff5f5f5;
constexpr QRgb kDefaultIcon = 0xff5a8cd2;
constexpr QRgb kFixedBadge = 0xffff8c00;

using LocalPageJourney = Journey;

TEST_F(LocalPageJourney, AnUnreachableAddressShowsTheErrorPageAndItsRetryLoadsAgain)
{
    // A port held by a socket bound but not listening: a connection to it is
    // refused, and no other process can take the port before the retry (a
    // port given back and listened on again later could be taken meanwhile).
    const int held = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(held, 0);
    sockaddr_in bound {};
    bound.sin_family = AF_INET;
    bound.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof bound;
    ASSERT_EQ(::bind(held, reinterpret_cast<sockaddr*>(&bound), sizeof bound), 0);
    ASSERT_EQ(::getsockname(held, reinterpret_cast<sockaddr*>(&bound), &length), 0);
    const QString address = QStringLiteral("http://127.0.0.1:%1/gone").arg(ntohs(bound.sin_port));

    QTcpServer server;
    openAddress(address);
    const std::optional<QRect> retry = waitForColour(kRetryButton, 400, pageArea());
    ASSERT_TRUE(retry) << visibleTexts().join(QLatin1Char('|')).toStdString();
    // Now the address answers: the retry goes to the failed address.
    ASSERT_EQ(::listen(held, 8), 0);
    ASSERT_TRUE(server.setSocketDescriptor(held));
    tap(*retry);
    // Polled: the server belongs to no thread's loop here.
    EXPECT_TRUE(waitFor([&] { return server.waitForNewConnection(0) || server.hasPendingConnections(); }));
    // The engine's load ends with the connection, or the exit waits on it.
    while (QTcpSocket* socket = server.nextPendingConnection()) {
        socket->abort();
        delete socket;
    }
    server.close();
    settle();
}

// A start without an address shows the start page's ten slots; a visited
// site takes the first one, and a tap on it opens the site again.
TEST_F(LocalPageJourney, TheStartPageShowsItsSlotsAndATapOpensAVisitedSite)
{
    ASSERT_TRUE(waitForColour(kEmptySlot, 10 * 90 * 90)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_FALSE(pageShows(kDefaultIcon));
    const QString page = url(QStringLiteral("/journeys/blue.html"));
    openAddress(page);
    ASSERT_TRUE(waitForRequest(QStringLiteral("/journeys/blue.html")));
    // Loaded and shown: the visit is counted and Home is ready.
    ASSERT_TRUE(waitForText(QStringLiteral("Blue")));
    ASSERT_TRUE(waitFor([&] { return pageShows(qRgb(0x20, 0x50, 0xc0)); }));
    pass(1.0);
    tap(ui::Point(130, 77)); // Home
    const std::optional<QRect> icon = waitForColour(kDefaultIcon, 2000);
    ASSERT_TRUE(icon) << visibleTexts().join(QLatin1Char('|')).toStdString();
    // The first slot, below the tabs.
    EXPECT_LT(icon->x(), 200);
    pass(0.5);
    tap(*icon);
    EXPECT_TRUE(waitFor([&] {
        int asked = 0;
        for (const testsupport::PeerRequest& request : requests())
            asked += request.path == QLatin1String("/journeys/blue.html");
        return asked == 2;
    }));
}

// The address bar's add-site chooser puts the page shown into the first
// slot that shows nothing; the start page then shows it as a fixed slot.
TEST_F(LocalPageJourney, AddingThePageFromTheAddressBarFillsASlot)
{
    ASSERT_TRUE(waitForColour(kEmptySlot, 10 * 90 * 90));
    openAddress(url(QStringLiteral("/journeys/titled.html")));
    ASSERT_TRUE(waitForText(QStringLiteral("Titled page")));
    pass(1.0);
    tap(ui::Point(224, 77)); // the address bar's "+"
    const std::optional<QRect> choice = waitForText(LanguageImpl::localizedString(QStringLiteral("AddMyNavi")));
    ASSERT_TRUE(choice) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(*choice);
    pass(0.5);
    const std::optional<QRect> save = waitForText(LanguageImpl::localizedString(QStringLiteral("Save")));
    ASSERT_TRUE(save) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(*save);
    pass(0.5);
    tap(ui::Point(130, 77)); // Home
    // The visit filled slot 0 as a ranked entry; the added page is fixed in
    // the next slot, and the visit's own slot is empty again.
    const std::optional<QRect> badge = waitForColour(kFixedBadge, 100);
    ASSERT_TRUE(badge) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_GT(badge->x(), 180);
    EXPECT_LT(badge->x(), 330);
}

// A tap on an empty slot opens the shell's form for that slot; what the
// user writes there fills it as a fixed slot.
TEST_F(LocalPageJourney, ATapOnAnEmptySlotOpensItsFormAndSavingFillsIt)
{
    // The slots' faces, told from the page's near colour: two rows of five,
    // once the page has faded in (until then its whole ground comes near).
    // Measured again once the tiles' fades have ended: a face still fading
    // is lighter than it stays, and a grid measured then can miss a slot.
    QRect grid;
    auto gridShows = [&] {
        grid = picture().boxOf(kEmptySlot, 2, pageArea());
        return grid.width() > 500 && grid.height() > 150 && grid.height() < 400;
    };
    ASSERT_TRUE(waitFor(gridShows)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(settle());
    ASSERT_TRUE(waitFor(gridShows)) << visibleTexts().join(QLatin1Char('|')).toStdString();
    const double column = grid.width() / 5.0;
    const double row = grid.height() / 2.0;
    auto slotRect = [&](int slot) {
        return QRect(int(grid.x() + column * (slot % 5) + 10), int(grid.y() + row * (slot / 5) + 10), int(column) - 30, int(row) - 30);
    };
    auto emptyFace = [&](const journey::Picture& now, int slot) { return now.fractionNear(slotRect(slot), kEmptySlot, 2); };
    const journey::Picture before = picture();
    tap(slotRect(3));
    ASSERT_TRUE(waitForText(LanguageImpl::localizedString(QStringLiteral("AddMyNavi")))) << visibleTexts().join(QLatin1Char('|')).toStdString();
    const std::optional<QRect> save = textBox(LanguageImpl::localizedString(QStringLiteral("Save")));
    ASSERT_TRUE(save);
    // The title field has the keyboard; the address field is the form's other one.
    type(QStringLiteral("Blue"));
    ui::View* address = findView([&](ui::View& v) {
        auto* field = dynamic_cast<ui::TextField*>(&v);
        return field && field->text().isEmpty() && field != addressFieldView() && windowRect(v).top() > 150;
    });
    ASSERT_TRUE(address) << visibleTexts().join(QLatin1Char('|')).toStdString();
    tap(windowRect(*address));
    type(url(QStringLiteral("/journeys/blue.html")));
    pass(0.5);
    tap(*save);
    // The sheet has gone (its dimming with it); the tapped slot shows the
    // site, the others stay empty. The page is drawn again after the save,
    // row by row and fading in, so the whole check waits for one picture.
    EXPECT_TRUE(settle());
    EXPECT_FALSE(textBox(LanguageImpl::localizedString(QStringLiteral("AddMyNavi"))));
    const int others[] = { 0, 2, 4, 8 };
    auto othersStayEmpty = [&](const journey::Picture& now) {
        return std::all_of(std::begin(others), std::end(others), [&](int slot) { return emptyFace(now, slot) > emptyFace(before, slot) * 0.8; });
    };
    journey::Picture now = picture();
    EXPECT_TRUE(waitFor([&] {
        now = picture();
        return emptyFace(now, 3) < emptyFace(before, 3) / 4 && othersStayEmpty(now);
    }))
        << visibleTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_LT(emptyFace(now, 3), emptyFace(before, 3) / 4);
    for (int slot : others)
        EXPECT_GT(emptyFace(now, slot), emptyFace(before, slot) * 0.8) << slot;
}

// The user's scripts off; a local page with an ad slot and the slot's ad
// list stored as the user-data service keeps them (scrambled with the
// bundle's key).
class AdSlotJourney : public Journey {
protected:
    bool startsItself() const override { return false; }
    static constexpr QRgb kLogo = qRgb(0xd0, 0x20, 0xa0);

    void SetUp() override
    {
        Journey::SetUp();
        presetScriptsOff();
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini")));

        Xhtml2 page;
        page.ptext.assign(QByteArray("<html xmlns='http://www.w3.org/1999/xhtml'><body style='margin:0'>"
                                     "<div style='height:200px'></div>"
                                     "<vqf type='show_ad2' value='sl_ad_journey' style='display:block;height:64px'/>"
                                     "</body></html>"));
        page.ptitle.assign(QByteArray("Ads"));
        store(QStringLiteral("lp_adjourney"), page);

        sl ads;
        AdItem* item = ads.items.add();
        item->ad_name.assign(QByteArray("Blue"));
        item->ad_url.assign(url(QStringLiteral("/journeys/blue.html")).toUtf8());
        item->file_name.assign(QByteArray("f"));
        item->ad_logo.assign(pngOf(kLogo));
        store(QStringLiteral("sl_ad_journey"), ads);
    }
    template <class M> void store(const QString& name, const M& message)
    {
        QByteArray plain, scrambled;
        ASSERT_TRUE(message.serializeToBytes(plain));
        ASSERT_TRUE(XorScrambler::encode(plain.constData(), plain.size(), scrambled));
        QFile file(dataPath(QStringLiteral("Documents/Brisenda/usdata3/") + name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(scrambled);
    }
};

// With the user's scripts off the local page's ad slot shows its ad, and a
// tap on it opens the ad's address without telling the site where from.
TEST_F(AdSlotJourney, ATapOnAnAdOpensItsAddressWithoutAReferrer)
{
    start();
    openAddress(QStringLiteral("ext:lp:lp_adjourney"));
    const std::optional<QRect> ad = waitForColour(kLogo, 40 * 40, pageArea());
    ASSERT_TRUE(ad) << visibleTexts().join(QLatin1Char('|')).toStdString();
    pass(0.5);
    tap(*ad);
    const std::optional<testsupport::PeerRequest> opened = waitForRequest(QStringLiteral("/journeys/blue.html"));
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->header("Referer").isNull());
    EXPECT_TRUE(waitFor([&] { return pageShows(qRgb(0x20, 0x50, 0xc0)); }));
}

} // namespace
