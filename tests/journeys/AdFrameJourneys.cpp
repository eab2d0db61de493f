#include "tests/journeys/Journey.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrlQuery>

#include "tests/support/ServicesPeer.h"

namespace {

using journey::Journey;

// tests/fixtures/journeys/ad.html, the ad server's page.
constexpr QRgb kAdGreen = qRgb(0x20, 0xb0, 0x60);

// The user's scripts off. The maker's dispatcher and user-data server are
// the services peer, by their names; the user-data server's parameters name
// the loopback peer as the ad server and allow one ad frame per page.
class AdFrameJourney : public Journey {
protected:
    bool startsItself() const override { return false; }

    void SetUp() override
    {
        Journey::SetUp();
        presetScriptsOff();
        const QJsonObject dispatch { { "dispatch", QJsonArray { QJsonArray { "us_srv_url", "http://us.brisenda.net/usquery.php" } } } };
        const QJsonArray params {
            QJsonObject { { "pname", "csi_prefix" }, { "pvalue", url(QStringLiteral("/journeys/ad.html?vq_param_str=&from=csi")) } },
            QJsonObject { { "pname", "csi_maxad" }, { "pvalue", "1" } },
        };
        const QJsonObject paramItem { { "res_code", "sl_vq_param" }, { "sum_info", "p1" }, { "recycle", 0 }, { "save_flag", 1 },
            { "zip_flag", 0 }, { "enc_flag", 0 }, { "data", QJsonObject { { "class", "VqParam" }, { "fields", QJsonObject { { "items", params } } } } } };
        const QJsonObject usdata { { "usdata", QJsonObject { { "items", QJsonArray { paramItem } } } } };
        const QJsonObject routes { { "/", QJsonArray { dispatch } }, { "/usquery.php", QJsonArray { usdata } } };
        ASSERT_TRUE(m_services.start()) << m_services.error();
        ASSERT_TRUE(m_services.setScript(QJsonDocument(QJsonObject { { "routes", routes } }).toJson().toStdString()));
        serveNamedHostsFrom(m_services.port());
        start();
    }

    // What the services peer was asked, for a failure's message.
    std::string servicesLog() const
    {
        std::string all;
        for (const std::string& line : m_services.requests())
            all += line.substr(0, 400) + "\n";
        return all;
    }

    testsupport::ServicesPeer m_services;
};

// Once the user-data server's parameters have come, a page whose comment
// marks an ad gets the ad's frame, addressed from the server's prefix.
TEST_F(AdFrameJourney, ACommentMarkedAdBecomesAFrameOnceTheServersLimitHasCome)
{
    // The parameters arrive with the first refresh of the user data; they
    // are kept in the user-data folder as they come.
    const QString params = dataPath(QStringLiteral("Documents/Brisenda/usdata3/sl_vq_param"));
    // Before they come, the page's marked comment stays a comment.
    openAddress(url(QStringLiteral("/journeys/ad-comment.html")));
    ASSERT_TRUE(waitForRequest(QStringLiteral("/journeys/ad-comment.html")));
    ASSERT_TRUE(waitForText(QStringLiteral("Ad comment"))) << "the page's title on its tab";
    pass(1.0);
    EXPECT_FALSE(QFile::exists(params));
    for (const testsupport::PeerRequest& r : requests())
        EXPECT_FALSE(r.path.startsWith(QStringLiteral("/journeys/ad.html"))) << r.path.toStdString();
    // (The refresh comes a minute after the start.)
    pass(61.0);
    ASSERT_TRUE(waitFor([&] { return QFile::exists(params); })) << servicesLog();
    // The same page again: now its comment becomes the ad's frame.
    replaceAddress(url(QStringLiteral("/journeys/ad-comment.html?again")));
    const std::optional<testsupport::PeerRequest> ad = waitForRequest(QStringLiteral("/journeys/ad.html"));
    ASSERT_TRUE(ad);
    const QUrlQuery query(QUrl(QStringLiteral("http://x") + ad->path).query());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("v")), QStringLiteral("3"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("poid"), QUrl::FullyDecoded), QStringLiteral("1&x"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("target")), QStringLiteral("top"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("from")), QStringLiteral("csi"));
    EXPECT_TRUE(waitForColour(kAdGreen, 100 * 100, pageArea())) << "the ad's frame on the page";
}

} // namespace
