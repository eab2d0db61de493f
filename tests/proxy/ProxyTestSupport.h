/*
 * Gives the proxy tests a browser window whose requests go through a scripted proxy peer to a
 * local origin peer. A test writes a script for the peer, loads a page or a single handle, then
 * checks what the page shows, what RecordingClient noted and what the peers logged. The proxy's
 * log is a file read anew on each query, so tests take its size before an action and look at the
 * entries after it. Engine objects are touched inside onEngine(), and its lambdas hand results
 * back through captured locals.
 */
#pragma once
#include "foundation/settings/CSettingManager.h"
#include "hooks/EngineHooks.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/IProxyRoute.h"
#include "net/transaction/ResourceHandle.h"
#include "proxy/job/ProxyState.h"
#include "proxy/media/MediaIdCache.h"
#include "proxy/media/MemoryStore.h"
#include "proxy/route/ProxyRoute.h"
#include "tests/port/PortTestSupport.h"
#include "tests/support/PeerProcess.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QWebFrame>
#include <gtest/gtest.h>

// Readable QString values in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace proxytest {

using porttest::onEngine;
using porttest::serveEngineUntil;

// Records what reaches a handle's client, as short lines.
class RecordingClient : public ResourceHandleClient {
public:
    // The target is noted before dropRedirects empties the URL, so the event still tells where the
    // redirect pointed.
    void willSendRequest(ResourceHandle*, ResourceRequest& request, const ResourceResponse& redirect) override
    {
        events << QStringLiteral("redirect %1 %2").arg(redirect.httpStatusCode()).arg(request.urlText());
        if (dropRedirects)
            request.setUrl(QUrl());
    }
    void didReceiveResponse(ResourceHandle*, const ResourceResponse& r) override
    {
        response = r;
        events << QStringLiteral("response %1 %2 %3").arg(r.httpStatusCode()).arg(r.mimeType(), r.textEncodingName());
    }
    void didReceiveData(ResourceHandle*, const char* bytes, int length, int) override
    {
        // Pieces are joined here, while the events keep the size of each piece.
        data.append(bytes, length);
        events << QStringLiteral("data %1").arg(length);
    }
    void didFinishLoading(ResourceHandle*, double) override
    {
        events << QStringLiteral("finish");
        // Finish and failure both set this, so a wait on it stops either way; error and events
        // tell which it was.
        ended = true;
    }
    // Not noted, so the event lists do not depend on it.
    void didReceiveDataLength(ResourceHandle*, int) override { }
    void didFail(ResourceHandle*, const ResourceError& e) override
    {
        error = e;
        events << QStringLiteral("fail %1 %2").arg(e.errorCode()).arg(e.localizedDescription());
        ended = true;
    }

    QStringList events;
    ResourceResponse response;
    ResourceError error;
    QByteArray data;
    bool ended = false;
    bool dropRedirects = false;
};

// One request as the proxy peer logged it.
struct ProxyRequest {
    // The whole log line. Besides "tags" it can hold other keys, which tests read directly.
    QJsonObject entry;
    QJsonObject tags() const { return entry.value("tags").toObject(); }
    bool has(const char* tag) const { return tags().contains(QLatin1String(tag)); }
    // A missing tag and an empty text both give an empty string; has() tells them apart.
    QString text(const char* tag) const { return tags().value(QLatin1String(tag)).toString(); }
    // JSON numbers are read as doubles, so whole values are exact up to 2^53. A missing tag gives
    // 0.
    qint64 number(const char* tag) const { return qint64(tags().value(QLatin1String(tag)).toDouble()); }
};

// An engine window over the origin peer and the proxy peer, with the proxy
// road installed and proxy mode set as the settings screen sets it.
class ProxyTest : public porttest::PortTest {
protected:
    // The order matters: the proxy's port is known once its peer has started, the settings then
    // take that address, and the window opens last. Proxy state and the media stores are shared by
    // the process, so they are emptied here and nothing of an earlier test is left in them.
    void SetUp() override
    {
        PortTest::SetUp();
        ASSERT_TRUE(origin.start(m_logs.path() + "/origin.log")) << origin.error();
        ASSERT_TRUE(proxy.start("proxy_peer.py", {"--script", scriptPath(), "--log", m_logs.path() + "/proxy.log"})) << proxy.error();
        CSettingManager* manager = CSettingManager::instance();
        const QString address = QStringLiteral("127.0.0.1:%1").arg(proxy.port());
        manager->updateNetwork([&](NetworkSettings& n) { n.VqproxyAddr = address; });
        if (setProxyMode())
            manager->setValue(44, QStringLiteral("1"));
        onEngine([] {
            installEngineHooks();
            installProxyRoute();
            ProxyState::shared().reset();
            Proxy::MemoryStore::shared().clear();
            Proxy::MediaIdCache::shared().clear();
        });
        window = open();
    }
    void TearDown() override
    {
        // The base class tears down first, then the route and proxy state it was using go, and the
        // settings last. The next test gets a new settings instance, so what one test sets does
        // not reach another.
        PortTest::TearDown();
        onEngine([] {
            IProxyRoute::setCurrent(nullptr);
            ProxyState::shared().reset();
        });
        CSettingManager::destroyInstance();
    }
    // A run without the settings screen leaves proxy mode as built in.
    virtual bool setProxyMode() const { return true; }

    // The peer is given this path in SetUp(), before a test has written the file.
    std::string scriptPath() const { return m_logs.path() + "/script.json"; }
    void script(const QByteArray& json)
    {
        QFile f(QString::fromStdString(scriptPath()));
        // Each call replaces the whole script. The file is closed on return, so the peer can read
        // the new text from then on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(json);
    }
    QString at(const std::string& path) const { return QString::fromStdString(origin.url(path)); }

    // Entries come in log order, and each non-empty line counts, upload chunks included. A log
    // that cannot be opened gives an empty list.
    std::vector<ProxyRequest> proxyRequests() const
    {
        std::vector<ProxyRequest> out;
        QFile f(QString::fromStdString(m_logs.path() + "/proxy.log"));
        if (!f.open(QIODevice::ReadOnly))
            return out;
        for (const QByteArray& line : f.readAll().split('\n')) {
            if (!line.isEmpty())
                out.push_back({QJsonDocument::fromJson(line).object()});
        }
        return out;
    }
    int originRequestsFor(const QString& path) const
    {
        int n = 0;
        // Each match adds 1. The path is compared whole, not by its beginning.
        for (const std::string& line : origin.requests())
            n += QJsonDocument::fromJson(QByteArray::fromStdString(line)).object().value("path").toString() == path;
        return n;
    }

    // Loads the address in the window's main frame and waits for the end.
    bool loadPage(const QString& url)
    {
        // True means the load ended in time, not that it succeeded, since the signal's own flag is
        // ignored. The connection is made before load() so the end cannot be missed, and cut
        // afterwards because its lambda refers to a local.
        bool ok = false;
        onEngine([&] {
            bool finished = false;
            auto connection = QObject::connect(window->page(), &QWebPage::loadFinished, [&](bool) { finished = true; });
            window->page()->mainFrame()->load(QUrl(url));
            ok = serveEngineUntil([&] { return finished; });
            QObject::disconnect(connection);
        });
        settle();
        return ok;
    }
    // One load through a handle of the main frame, served until it ends.
    void loadHandle(RecordingClient& client, const QString& url, bool mainResource = false,
        const std::function<void(ResourceHandle&)>& during = nullptr, std::function<bool()> until = nullptr)
    {
        // The handle lives on this lambda's stack, so the wait has to happen inside it. `during`
        // runs after the start and before the engine is served; a caller's `until` can stop the
        // wait while the load is still open.
        onEngine([&] {
            QWebFrame* frame = window->page()->mainFrame();
            auto context = FrameNetworkingContextVq::create(frame, "UA", "");
            ResourceHandle handle(ResourceRequest(QUrl(url)), &client);
            handle.setLoadKind(mainResource, mainResource ? 0 : 2);
            EXPECT_TRUE(handle.start(context.get())) << url.toStdString();
            if (during)
                during(handle);
            if (!until)
                until = [&] { return client.ended; };
            EXPECT_TRUE(serveEngineUntil(until)) << url.toStdString();
        });
    }
    QImage render()
    {
        QImage image(768, 1024, QImage::Format_ARGB32);
        onEngine([&] {
            // A new QImage has undefined pixels, so it is filled before the page is painted over
            // it.
            image.fill(Qt::white);
            QPainter painter(&image);
            window->page()->mainFrame()->render(&painter);
        });
        return image;
    }
    QString title()
    {
        QString out;
        onEngine([&] { out = window->page()->mainFrame()->title(); });
        return out;
    }

    testsupport::HttpPeer origin;
    testsupport::PeerProcess proxy;
    CWebView* window = nullptr;

private:
    testsupport::TempDir m_logs;
};

} // namespace proxytest
