#include "net/transaction/AppIdPost.h"
#include "net/transaction/ExtPrefixTable.h"
#include "net/transaction/FrameNetworkingContextVq.h"
#include "net/transaction/ResourceHandle.h"
#include "tests/net/http/HttpTestSupport.h"

namespace {

struct Ids : IAppIdSource {
    QString appIdList(int mask, QChar separator) const override
    {
        return mask == 3 ? QStringList { "12", "20", "7" }.join(separator) : QString();
    }
};

struct BodyClient : ResourceHandleClient {
    void willSendRequest(ResourceHandle*, ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(ResourceHandle*, const ResourceResponse&) override { }
    void didReceiveData(ResourceHandle*, const char* bytes, int length, int) override { body.append(bytes, length); }
    void didFinishLoading(ResourceHandle*, double) override { ended = true; }
    void didReceiveDataLength(ResourceHandle*, int) override { }
    void didFail(ResourceHandle*, const ResourceError&) override { ended = true; }
    QByteArray body;
    bool ended = false;
};

// What the peer's echo saw of one load of the address, with the prefix the
// link hooks unwrapped (none: empty).
httptest::Echo load(const QUrl& address, const QString& prefix, const QString& document = QString())
{
    BodyClient client;
    transtest::onEngineThread([&] {
        QObject frame;
        if (!document.isEmpty())
            frame.setProperty("url", QUrl(document));
        auto context = FrameNetworkingContextVq::create(&frame, "UA", "");
        if (!prefix.isEmpty())
            ExtPrefixTable::instance().set(&frame, QString::fromLatin1(address.toEncoded()), prefix);
        ResourceHandle handle(ResourceRequest(address), &client);
        ASSERT_TRUE(handle.start(context.get()));
        ASSERT_TRUE(transtest::serveUntil([&] { return client.ended; }));
        ExtPrefixTable::instance().forgetFrame(&frame);
    });
    return httptest::Echo::parse(client.body);
}

} // namespace

// The app-center page's address, unwrapped from "ext:app_is_id:", is posted
// the ids of the apps joined by "`"; any other prefix leaves the load as it was.
TEST(AppIdPost, TheAppCenterAddressIsPostedTheAppIds)
{
    httptest::Peer peer;
    Ids ids;
    IAppIdSource::setSource(&ids);
    const QUrl address = httptest::peerUrl(peer, "/echo");

    const httptest::Echo posted = load(address, QStringLiteral("ext:app_is_id:"));
    EXPECT_EQ(posted.method, "POST");
    EXPECT_EQ(posted.body, QByteArray("as=12`20`7"));
    EXPECT_EQ(posted.header("Content-Type"), QStringList { "application/x-www-form-urlencoded" });
    EXPECT_EQ(posted.header("Connection"), QStringList { "close" });

    const httptest::Echo plain = load(address, QStringLiteral("ext:e:"));
    EXPECT_EQ(plain.method, "GET");
    EXPECT_TRUE(plain.body.isEmpty());

    // A page's own request for an app-id address: an internal page posts
    // the ids, a web page off the maker's hosts loads it without them.
    const QUrl wrapped(QStringLiteral("ext:app_is_id:") + address.toString() + QStringLiteral("|x"));
    const httptest::Echo internal = load(wrapped, QString(), QStringLiteral("ext:lp:lp_navi"));
    EXPECT_EQ(internal.method, "POST");
    EXPECT_EQ(internal.body, QByteArray("as=12`20`7"));
    const httptest::Echo foreign = load(wrapped, QString(), QStringLiteral("http://evil.example.org/"));
    EXPECT_EQ(foreign.path, "/echo");
    EXPECT_EQ(foreign.method, "GET");
    IAppIdSource::setSource(nullptr);
}
