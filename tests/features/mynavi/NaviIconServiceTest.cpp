/*
 * Drives the navigation model and its icon service against a loopback peer, so an icon travels the
 * whole way: addItem starts a pass that names the icons still wanted, the service sends their
 * addresses, and the reply's pictures reach both the item and the cache folder. One test follows
 * replies that succeed, the other a refused reply and the contents of the request. Model and
 * service live inside onEngineThread, while the peer's script and log are handled outside it.
 * Service address, clock and protocol keys belong to the process, so the fixture resets them after
 * each test.
 */
#include "features/mynavi/MyNaviModel.h"
#include "features/mynavi/NaviIconService.h"
#include "features/mynavi/NaviUrls.h"
#include "net/codec/ProtocolKeys.h"
#include "platform/core/Clock.h"
#include "services/usdata/NaviIconAddress.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include "tests/support/ServicesPeer.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

// The icon service on loopback: the services peer unpacks the 0x61 request
// and answers 0x62 with a picture per address asked for.
namespace {

class NaviIconServiceTest : public ::testing::Test {
protected:
    // An ASSERT that fails here keeps the test body from running, so an unreadable ini file or a
    // peer that does not start is reported with its own message and not as a timeout later on.
    void SetUp() override
    {
        QString error;
        ASSERT_TRUE(ProtocolKeys::loadFromFile(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"), &error))
            << error.toStdString();
        ASSERT_TRUE(m_peer.start()) << m_peer.error();
        platform::Clock::useTestClock(1000.0, 1700000000.0);
    }
    void TearDown() override
    {
        // The address is kept outside the fixture and would otherwise still name this test's peer
        // after the peer has gone.
        setNaviIconServerAddress(QString());
        platform::Clock::useRealClock();
        ProtocolKeys::uninstall();
    }
    QString folder() const { return QString::fromStdString(m_dir.path()) + QLatin1Char('/'); }
    // The addresses each logged icon request asked for.
    std::vector<QStringList> asked() const
    {
        std::vector<QStringList> out;
        // Each log line is one JSON object. Entries without "naviicon" are passed over, so the
        // result has one address list per icon request, in log order.
        for (const std::string& line : m_peer.requests()) {
            const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
            if (!entry.contains(QLatin1String("naviicon")))
                continue;
            QStringList urls;
            for (const auto& url : entry.value(QLatin1String("naviicon")).toObject().value(QLatin1String("url")).toArray())
                urls << url.toString();
            out.push_back(urls);
        }
        return out;
    }

    testsupport::TempDir m_dir;
    testsupport::ServicesPeer m_peer;
};

TEST_F(NaviIconServiceTest, MissingIconsAreAskedForCachedAndShown)
{
    const struct {
        const char* form;
    } cases[] = { { "same" }, { "upper" }, { "scheme" }, { "slash" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        ASSERT_TRUE(m_peer.setScript(std::string(R"({"routes": {"/icons": [{"naviicon": {"form": ")") + c.form
            + R"(", "rgb": [0, 160, 80]}}]}})"));
        // Every case starts with an empty log, no service address and a new cache folder. An icon
        // file left by the case before would fill the item from the cache, and no request would be
        // made.
        m_peer.clearLog();
        setNaviIconServerAddress(QString());
        testsupport::TempDir dir;
        const QString where = QString::fromStdString(dir.path()) + QLatin1Char('/');
        transtest::onEngineThread([&] {
            MyNaviModel model(where);
            // The service works on the model's own requester, so it is declared after the model
            // and destroyed before it.
            NaviIconService service(model.icons());
            service.attach();
            // No address yet: nothing goes out.
            model.addItem(0, QStringLiteral("a.org"), QStringLiteral("A"), true);
            EXPECT_EQ(model.requestsToday(), 0);
            EXPECT_FALSE(service.busy());
            setNaviIconServerAddress(QString::fromStdString(m_peer.url("/icons")));
            // The icon of a.org is still wanted from the first pass, so this pass asks for both
            // addresses in a single request.
            model.addItem(1, QStringLiteral("b.org"), QStringLiteral("B"), true);
            // Sent: counted by the pass and by the send.
            EXPECT_EQ(model.requestsToday(), 2);
            EXPECT_TRUE(transtest::serveUntil([&] { return model.itemAt(1)->iconState == 1; }, 10000));
            // Needs no wait of its own, because both pictures come in the one reply.
            EXPECT_EQ(model.itemAt(0)->iconState, 1);
            EXPECT_EQ(model.itemAt(1)->icon.pixel(3, 3), qRgb(0, 160, 80));
        });
        EXPECT_EQ(asked(), (std::vector<QStringList> { QStringList { "a.org", "b.org" } }));
        // The file is named by the hash of an address, and a different spelling gives a different
        // number. Any of the four spellings is accepted, so the check holds for every case.
        EXPECT_TRUE(QFile::exists(where + QString::number(NaviUrls::iconHash(QStringLiteral("b.org"))))
            || QFile::exists(where + QString::number(NaviUrls::iconHash(QStringLiteral("B.ORG"))))
            || QFile::exists(where + QString::number(NaviUrls::iconHash(QStringLiteral("http://b.org"))))
            || QFile::exists(where + QString::number(NaviUrls::iconHash(QStringLiteral("b.org/")))));
    }
}

TEST_F(NaviIconServiceTest, TheRequestCarriesTheSideTheFormatAndTheAddresses)
{
    ASSERT_TRUE(m_peer.setScript(R"({"routes": {"/icons": [{"status": 500, "body": "no"}]}})"));
    transtest::onEngineThread([&] {
        MyNaviModel model(folder());
        NaviIconService service(model.icons());
        service.attach();
        setNaviIconServerAddress(QString::fromStdString(m_peer.url("/icons")));
        model.addItem(0, QString::fromUtf8("\xC3\xA9.org"), QStringLiteral("E"), true);
        // The wait is on busy() and not on the item: its state is -1 before and after a failed
        // reply, so it could not show that the reply had come.
        EXPECT_TRUE(transtest::serveUntil([&] { return !service.busy(); }, 10000));
        // A failed reply delivers nothing: the item stays asked for.
        EXPECT_EQ(model.itemAt(0)->iconState, -1);
    });
    // Without this flag the test would pass when no icon request was logged at all, as the checks
    // in the loop would never run.
    bool seen = false;
    for (const std::string& line : m_peer.requests()) {
        const QJsonObject entry = QJsonDocument::fromJson(QByteArray::fromStdString(line)).object();
        const QJsonObject request = entry.value(QLatin1String("naviicon")).toObject();
        if (request.isEmpty())
            continue;
        seen = true;
        EXPECT_EQ(request.value(QLatin1String("format")).toString(), QLatin1String("png"));
        EXPECT_GT(request.value(QLatin1String("img_width")).toInt(), 0);
        EXPECT_EQ(request.value(QLatin1String("img_width")), request.value(QLatin1String("img_height")));
        // The UTF-8 bytes, logged as Latin-1.
        EXPECT_EQ(request.value(QLatin1String("url")).toArray().at(0).toString(), QString::fromLatin1("\xC3\xA9.org"));
        // One matching header is enough. Its name is compared without regard to case, its value
        // exactly.
        bool close = false;
        for (const auto& header : entry.value(QLatin1String("headers")).toArray())
            close = close || (header.toArray().at(0).toString().compare(QLatin1String("Connection"), Qt::CaseInsensitive) == 0
                && header.toArray().at(1).toString() == QLatin1String("close"));
        EXPECT_TRUE(close);
    }
    EXPECT_TRUE(seen);
}

} // namespace
