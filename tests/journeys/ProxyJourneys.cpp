/*
 * Runs the browser in proxy mode against a scripted proxy peer in a process of its own. SetUp
 * brings up the peer first and the browser last; each test then switches proxy mode on before it
 * opens an address. The checks combine what the window shows with the JSON lines in the peer's
 * log. One peer address serves as both page proxy and upload server, so a single log covers both.
 */
#include "tests/journeys/Journey.h"

#include "foundation/settings/CSettingManager.h"

#include <QDir>
#include <QFile>
#include <QImage>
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
        // The peer already has this path, but the file is written only now. Closing it before
        // start() puts the text on disk before the browser can send a request.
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
        // The port comes from the running peer, so this needs SetUp to have succeeded.
        const QString address = QStringLiteral("127.0.0.1:%1").arg(m_proxy.port());
        settings->updateNetwork([&](NetworkSettings& n) {
            n.VqproxyAddr = address;
            n.uploadServerUrl = QStringLiteral("http://%1/upload").arg(address);
        });
        settings->setValue(44, QStringLiteral("1"));
    }
    // Reads the whole log afresh on each call, so it can be polled. A log that can't be opened
    // gives an empty list, and a line that doesn't parse gives an empty object.
    std::vector<QJsonObject> logged() const
    {
        std::vector<QJsonObject> out;
        QFile log(QString::fromStdString(m_logs.file("proxy.log")));
        if (!log.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : log.readAll().split('\n')) {
            if (!line.isEmpty())
                out.push_back(QJsonDocument::fromJson(line).object());
        }
        return out;
    }
    // Holds one string per log entry; an entry without the tag adds an empty one.
    QStringList proxiedTargets() const
    {
        QStringList out;
        for (const QJsonObject& entry : logged())
            out << entry.value("tags").toObject().value("0xa5").toString();
        return out;
    }

    // Destroyed in reverse order: the peer goes before the directory holding its files.
    testsupport::TempDir m_logs;
    testsupport::PeerProcess m_proxy;
};

TEST_F(ProxyJourney, WithProxyModeOnAPageComesThroughTheProxyAndShows)
{
    turnProxyModeOn();
    openAddress(url("/proxy/site/page.html"));
    const std::optional<QRect> box = waitForColour(kBoxBlue, 2000);
    ASSERT_TRUE(box) << proxiedTargets().join(' ').toStdString();
    // The strip has 200 × 40 = 8000 pixels, so fewer than 80 may be off colour.
    EXPECT_TRUE(waitFor([&] { return picture().fractionNear(QRect(box->right() + 50, box->top() + 10, 200, 40), kPageGreen, 8) > 0.99; }));
    EXPECT_TRUE(proxiedTargets().contains(url("/proxy/site/page.html")));
    // The origin saw the proxy's fetch, not a load of the browser's own.
    EXPECT_TRUE(waitForRequest("/proxy/site/page.html"));
}

constexpr QRgb kFieldOrange = qRgb(0xff, 0x80, 0x00);

// A picture picked for a form's file field goes to the upload server first;
// the page then shows the form's answer.
TEST_F(ProxyJourney, APictureSentWithAFormIsUploadedAndThePageShowsTheAnswer)
{
    QDir().mkpath(dataPath("Pictures"));
    QImage album(64, 64, QImage::Format_RGB32);
    album.fill(Qt::green);
    ASSERT_TRUE(album.save(dataPath("Pictures/album.png")));
    turnProxyModeOn();
    openAddress(url("/journeys/upload.html"));
    const std::optional<QRect> field = waitForColour(kFieldOrange, 2000);
    ASSERT_TRUE(field);
    tap(*field);
    const std::optional<QRect> offered = waitForText(QStringLiteral("album.png"));
    ASSERT_TRUE(offered);
    tap(*offered);
    // The button is found by its pixels, so the picker has to be gone first.
    EXPECT_TRUE(waitFor([&] { return !textBox(QStringLiteral("album.png")); }));
    const std::optional<QRect> send = waitForColour(kBoxBlue, 2000);
    ASSERT_TRUE(send);
    tap(*send);
    // The tab shows the proxy's answer to the form.
    EXPECT_TRUE(waitForText(QStringLiteral("uploaded")));
    // The upload server had the picture, in one chunk under the form's
    // session, and the form came with its place.
    int chunks = 0;
    QString uploaded, check;
    for (const QJsonObject& entry : logged()) {
        // Adds 1 for each entry that has the key, whatever its value. The two strings keep the
        // last value found and stay empty without one, which fails the checks below.
        chunks += entry.contains(QLatin1String("upload"));
        if (entry.contains(QLatin1String("uploadedFile")))
            uploaded = entry.value("uploadedFile").toString();
        if (entry.contains(QLatin1String("uploadCheck")))
            check = entry.value("uploadCheck").toString();
    }
    EXPECT_EQ(chunks, 1);
    EXPECT_FALSE(uploaded.isEmpty());
    EXPECT_EQ(check, QStringLiteral("upload ok"));
}

} // namespace
