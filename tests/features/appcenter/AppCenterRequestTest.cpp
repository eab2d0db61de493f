/*
 * Runs AppCenterService against the scripted peer and checks both sides of the exchange: the bytes
 * and headers the peer logged, and the callbacks the client got. Each test scripts the reply for
 * "/as" first, then builds the service on the engine thread, sends, and serves that thread's
 * events until a reply or idle state shows. The peer's log and the client's events are read after
 * the engine block has ended.
 */
#include "features/appcenter/AppCenterService.h"
#include "net/cookie/CookieStore.h"
#include "net/http/HttpHooks.h"
#include "tests/features/appcenter/AppCenterTestSupport.h"

using namespace appcentertest;

namespace {

// Keeps the reply's status but drops the error code, so a test can tell "data 0" from "data 1" but
// not one error from another.
struct RecordingClient : IAppDataClient {
    void onAppData(const ResAppStore& reply) override { events << QStringLiteral("data %1").arg(reply.status); }
    void onAppError(int) override { events << QStringLiteral("error"); }
    QStringList events;
};

// No test here calls makeModel(), so the fixture's model stays null and the service answers to the
// recording client alone.
class AppCenterRequestTest : public AppCenterFixture { };

} // namespace

// One request on the wire: the "AS" envelope with byte 3 = 1 (M9 body), the
// decoded ReqAppStore, and the header fields in the exchange's order.
TEST_F(AppCenterRequestTest, TheRequestIsAnAsEnvelopeWithTheAppIdAndFixedHeaders)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { QJsonObject { { "appstore", QJsonObject { { "status", 1 } } } } } } }));
    // Declared outside the engine block so that it outlives the service holding its pointer and
    // can still be read afterwards.
    RecordingClient client;
    onEngine([&] {
        // The host's cookies go with the request.
        if (!CookieStore::exists())
            CookieStore::initialize();
        VqNet::setCookieFromHeader("sid=42", QUrl(url("/as")));
        AppCenterService service(&client);
        ASSERT_TRUE(service.request(QStringLiteral("4711"), url("/as")));
        ASSERT_TRUE(serveEngineUntil([&] { return !client.events.isEmpty(); }));
    });
    EXPECT_EQ(client.events, QStringList { "data 1" });
    const QList<QJsonObject> requests = loggedRequests(peer);
    // A failed ASSERT inside the lambda leaves only the lambda, so this check is what keeps
    // first() off an empty list.
    ASSERT_EQ(requests.size(), 1);
    const QJsonObject request = requests.first();
    EXPECT_EQ(request.value("method").toString(), "POST");
    // toLatin1() gives one byte per character, so zero bytes survive and size() can be compared
    // with Content-Length below.
    const QByteArray body = request.value("body").toString().toLatin1();
    ASSERT_GE(body.size(), 16);
    // 0x41 0x53 is "AS"; counting from zero, byte 2 is 0 and byte 3 is 1. With the twelve zero
    // bytes after them they make up the 16 checked above.
    EXPECT_EQ(body.left(4), QByteArray::fromHex("41530001"));
    EXPECT_EQ(body.mid(4, 12), QByteArray(12, '\0'));
    const QJsonObject decoded = request.value("reqappstore").toObject();
    EXPECT_EQ(decoded.value("app_id").toString(), "4711");
    EXPECT_TRUE(decoded.contains("pack_info"));
    EXPECT_TRUE(decoded.contains("mobile_info"));

    QStringList names;
    QString contentType, contentLength, cookie;
    for (const QJsonValue& field : request.value("headers").toArray()) {
        const QString name = field.toArray().at(0).toString();
        names << name.toLower();
        if (name.compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = field.toArray().at(1).toString();
        if (name.compare("Cookie", Qt::CaseInsensitive) == 0)
            cookie = field.toArray().at(1).toString();
        if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
            contentLength = field.toArray().at(1).toString();
    }
    // Gives -1 for a missing header, which would pass as "before" any other; hence accept is first
    // required to be at 0 or later.
    const auto at = [&](const char* name) { return names.indexOf(QString::fromLatin1(name)); };
    EXPECT_GE(at("accept"), 0);
    EXPECT_LT(at("accept"), at("content-type"));
    // The HTTP layer writes the length itself, after the fields it is given.
    EXPECT_LT(at("content-type"), at("connection")) << names.join(",").toStdString();
    // indexOf() finds the first match only, so the order checks alone would not notice a second
    // Content-Type.
    EXPECT_EQ(names.count("content-type"), 1);
    EXPECT_EQ(cookie, "sid=42");
    EXPECT_EQ(contentType, "application/octet-stream");
    EXPECT_EQ(contentLength, QString::number(body.size()));
}

// What each reply gives the client: a valid "AS" reply its data, a 404 page
// nothing at all (the model's timer catches it), a dropped connection an error.
TEST_F(AppCenterRequestTest, RepliesReachTheClientAsDataErrorOrNothing)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        QStringList events;
    };
    const std::vector<Case> cases {
        { "status 0 with a url", QJsonObject { { "appstore", QJsonObject { { "status", 0 }, { "url", "http://a.b/" } } } }, { "data 0" } },
        { "plain body", QJsonObject { { "appstore", QJsonObject { { "status", 1 } } }, { "as_enc", "plain" } }, { "data 1" } },
        { "404 page", QJsonObject { { "status", 404 }, { "body", "<html>gone</html>" } }, {} },
        { "dropped", QJsonObject { { "drop", true } }, { "error" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(script({ { "/as", QJsonArray { c.reply } } }));
        RecordingClient client;
        // Starts true so that a failed request, which leaves the lambda early, also fails the
        // check below.
        bool busy = true;
        onEngine([&] {
            AppCenterService service(&client);
            ASSERT_TRUE(service.request(QStringLiteral("1"), url("/as")));
            // Waits for idle rather than for an event, because the 404 case never produces one.
            serveEngineUntil([&] { return !service.isBusy(); });
            busy = service.isBusy();
        });
        EXPECT_FALSE(busy);
        EXPECT_EQ(client.events, c.events);
    }
}

// A second request while one runs stores its body but sends nothing; the
// first reply comes alone.
TEST_F(AppCenterRequestTest, ASecondRequestWhileBusySendsNothing)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { QJsonObject { { "appstore", QJsonObject { { "status", 1 } } } } } } }));
    RecordingClient client;
    onEngine([&] {
        AppCenterService service(&client);
        ASSERT_TRUE(service.request(QStringLiteral("1"), url("/as")));
        // No events have been served since the first request, so its reply cannot have ended the
        // busy state yet.
        EXPECT_TRUE(service.isBusy());
        // True here does not mean sent: the peer's log below holds id 1 only.
        ASSERT_TRUE(service.request(QStringLiteral("2"), url("/as")));
        ASSERT_TRUE(serveEngineUntil([&] { return !client.events.isEmpty(); }));
    });
    EXPECT_EQ(client.events, QStringList { "data 1" });
    EXPECT_EQ(askedIds(), QStringList { "1" });
}
