#include "tests/journeys/Journey.h"

#include "foundation/settings/CSettingManager.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

using journey::Journey;

constexpr QRgb kBoxBlue = qRgb(0x00, 0x00, 0xff);
constexpr QRgb kPageGreen = qRgb(0x00, 0xff, 0x00);

class ProxyJourney : public Journey {
protected:
    bool startsItself() const override { return false; }
    void SetUp() override
    {
        Journey::SetUp();
        ASSERT_TRUE(m_proxy.start("proxy_peer.py", {"--script", m_logs.file("script.json"), "--log", m_logs.file("proxy.log")}))
            << m_proxy.error();
        QFile script(QString::fromStdString(m_logs.file("script.json")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(R"({"codec": "lzma", "pieces": 1000})");
        script.close();
        start();
    }
    // Proxy mode as the settings screen sets it, the peer as the proxy address.
    void turnProxyModeOn()
    {
        CSettingManager* settings = CSettingManager::instance();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(m_proxy.port());
        settings->updateNetwork([&](NetworkSettings& n) { n.VqproxyAddr = address; });
        settings->setValue(44, QStringLiteral("1"));
    }
    QStringList proxiedTargets() const
    {
        QStringList out;
        QFile log(QString::fromStdString(m_logs.file("proxy.log")));
        if (!log.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                out << QJsonDocument::fromJson(line).object().value("tags").toObject().value("0xa5").toString();
        }
        return out;
    }

    testsupport::TempDir m_logs;
    testsupport::PeerProcess m_proxy;
};

TEST_F(ProxyJourney, WithProxyModeOnAPageComesThroughTheProxyAndShows)
{
    turnProxyModeOn();
    openAddress(url("/proxy/site/page.html"));
    const std::optional<QRect> box = waitForColour(kBoxBlue, 2000);
    ASSERT_TRUE(box) << proxiedTargets().join(' ').toStdString();
    EXPECT_TRUE(waitFor([&] { return picture().fractionNear(QRect(box->right() + 50, box->top() + 10, 200, 40), kPageGreen, 8) > 0.99; }));
    EXPECT_TRUE(proxiedTargets().contains(url("/proxy/site/page.html")));
    // The origin saw the proxy's fetch, not a load of the browser's own.
    EXPECT_TRUE(waitForRequest("/proxy/site/page.html"));
}

} // namespace
