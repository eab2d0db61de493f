/*
 * Sends URL-safety requests to a scripted peer and checks what the client hears.
 * SafeTransaction::create gives a different implementation on the engine thread than on the main
 * thread, so most tests run the same exchange twice: inside onEngine, serving that thread's
 * events, and directly, pumping the main loop. TransactionClient counts the callbacks, and a test
 * waits for outcomes to rise before it compares. The later tests fix the message bytes and the
 * reply size limit.
 */
#include "tests/services/safety/SafetyTestSupport.h"

#include "services/safety/CoreSafeTransaction.h"
#include "services/safety/SafeTransaction.h"
#include "services/safety/SafeTransactionClient.h"
#include "services/safety/ShellSafeTransaction.h"
#include "services/envelope/MessagePacker.h"

using namespace safetytest;

namespace {

// Counts callbacks and holds the message that the reply is parsed into. The transaction works
// through pointers to this object, so the client has to outlive the exchange. The counts are not
// reset, so each exchange that is judged by itself gets a new client.
struct TransactionClient : SafeTransactionClient {
    VqSafeMessage* responseMessage() override { return &response; }
    void onResponse() override { ++responses; }
    void onFailure(const ResourceError&) override { ++failures; }
    int outcomes() const { return responses + failures; }
    URLSafeResponse response;
    int responses = 0;
    int failures = 0;
};

std::unique_ptr<URLSafeRequest> requestTo(const QString& address, const char* page)
{
    auto request = std::make_unique<URLSafeRequest>();
    request->serverAddress = address;
    request->caller.assign("vqm-ios");
    request->web_url.assign(page);
    return request;
}

class SafeTransactionTest : public SafetyFixture { };

} // namespace

TEST_F(SafeTransactionTest, TheFactoryPicksTheRoadOfTheCallingThread)
{
    TransactionClient client;
    std::unique_ptr<SafeTransaction> onMain = SafeTransaction::create(&client);
    EXPECT_NE(dynamic_cast<ShellSafeTransaction*>(onMain.get()), nullptr);
    bool core = false;
    // The transaction is created, examined and destroyed on the engine thread; only the bool comes
    // back, and it is read after onEngine has returned.
    onEngine([&] {
        std::unique_ptr<SafeTransaction> onEngineThread = SafeTransaction::create(&client);
        core = dynamic_cast<CoreSafeTransaction*>(onEngineThread.get()) != nullptr;
    });
    EXPECT_TRUE(core);
}

// What each road makes of a reply: the engine road delivers any body, the
// shell road only status 200.
TEST_F(SafeTransactionTest, RepliesEndInOneOutcomeOnEitherRoad)
{
    struct Case {
        const char* name;
        QJsonObject reply;
        bool coreResponds;
        bool shellResponds;
    };
    // The expected outcomes follow from two checks. The body must be an envelope of the response's
    // kind, 141, so the kind 0x60, which is 96, fails on both roads, as does an HTML page. The
    // status matters to the shell road alone, so a 500 around a valid envelope is a response on
    // the engine road and a failure on the other.
    const QJsonObject valid { { "scan_result", 5 }, { "web_url", "b.c" } };
    const std::vector<Case> cases {
        { "valid", safeReply(valid), true, true },
        { "gzipped", safeReply(valid, { { "gzip", true } }), true, true },
        { "kind of another message", safeReply(valid, { { "kind", 0x60 } }), false, false },
        { "error page", QJsonObject { { "status", 500 }, { "body", "<html>down</html>" } }, false, false },
        { "500 with a valid envelope", [&] { QJsonObject r = safeReply(valid); r.insert("status", 500); return r; }(), true, false },
        { "connection dropped", QJsonObject { { "drop", true } }, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The single scripted reply serves both requests of the case, first the engine road's and
        // then the shell road's.
        ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { c.reply } } }));
        const auto held = requestTo(url("/urlsafe"), "http://b.c/");
    const URLSafeRequest& request = *held;

        TransactionClient core;
        // The transaction lives inside the lambda, so it also ends on the engine thread. A failed
        // ASSERT leaves only the lambda; the counts below then fail as well, since neither
        // callback has come.
        onEngine([&] {
            std::unique_ptr<SafeTransaction> transaction = SafeTransaction::create(&core);
            ASSERT_TRUE(transaction->send(request));
            serveEngineUntil([&] { return core.outcomes() > 0; });
        });
        EXPECT_EQ(core.responses, c.coreResponds ? 1 : 0);
        EXPECT_EQ(core.failures, c.coreResponds ? 0 : 1);
        if (c.coreResponds) {
            EXPECT_EQ(core.response.scan_result, 5);
        }

        TransactionClient shell;
        std::unique_ptr<SafeTransaction> transaction = SafeTransaction::create(&shell);
        ASSERT_TRUE(transaction->send(request));
        // The shell road's callbacks arrive while the main loop is pumped, so the wait has to run
        // on this thread.
        ASSERT_TRUE(pumpUntil([&] { return shell.outcomes() > 0; }));
        EXPECT_EQ(shell.responses, c.shellResponds ? 1 : 0);
        EXPECT_EQ(shell.failures, c.shellResponds ? 0 : 1);
    }
    // What went out: the kind 140 envelope with the message, posted as octets.
    const QList<QJsonObject> requests = loggedRequests(peer);
    ASSERT_FALSE(requests.isEmpty());
    // The engine road goes first in each case, so this is a request of that road.
    const QJsonObject first = requests.first();
    EXPECT_EQ(first.value("method").toString(), "POST");
    EXPECT_EQ(first.value("urlsafe").toObject().value("caller").toString(), "vqm-ios");
    EXPECT_EQ(first.value("urlsafe").toObject().value("web_url").toString(), "http://b.c/");
    QString contentType;
    // Each header is a pair of name and value. HTTP header names ignore case, so the comparison
    // does too.
    for (const QJsonValue& header : first.value("headers").toArray()) {
        if (header.toArray().at(0).toString().compare("Content-Type", Qt::CaseInsensitive) == 0)
            contentType = header.toArray().at(1).toString();
    }
    EXPECT_EQ(contentType, "application/octet-stream");
}

TEST_F(SafeTransactionTest, ACancelledExchangeIsSilent)
{
    ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 } }) } } }));
    const auto held = requestTo(url("/urlsafe"), "http://b.c/");
    const URLSafeRequest& request = *held;
    TransactionClient cancelled, after;
    onEngine([&] {
        std::unique_ptr<SafeTransaction> first = SafeTransaction::create(&cancelled);
        ASSERT_TRUE(first->send(request));
        // No events have been served since send, so the cancel comes before the reply can be
        // delivered. The object stays alive to the end of the lambda, so the silence comes from
        // cancel and not from its destruction.
        first->cancel();
        // A later exchange to the same server is answered; the first stays silent.
        std::unique_ptr<SafeTransaction> second = SafeTransaction::create(&after);
        ASSERT_TRUE(second->send(request));
        // The second answer shows that the server was reached and is replying; the extra 200 ms
        // then leave time for a late callback of the first.
        serveEngineUntil([&] { return after.outcomes() > 0; });
        serveEngineFor(200);
    });
    EXPECT_EQ(after.responses, 1);
    EXPECT_EQ(cancelled.outcomes(), 0);

    // The same order on the main thread: send, cancel, then a second exchange whose answer bounds
    // the wait.
    TransactionClient shellCancelled;
    std::unique_ptr<SafeTransaction> shell = SafeTransaction::create(&shellCancelled);
    ASSERT_TRUE(shell->send(request));
    shell->cancel();
    TransactionClient shellAfter;
    std::unique_ptr<SafeTransaction> shellSecond = SafeTransaction::create(&shellAfter);
    ASSERT_TRUE(shellSecond->send(request));
    ASSERT_TRUE(pumpUntil([&] { return shellAfter.outcomes() > 0; }));
    pumpFor(0.2);
    EXPECT_EQ(shellCancelled.outcomes(), 0);
}

// A second send abandons the first exchange: one outcome, from the second
// reply alone (nothing of the first body is kept).
TEST_F(SafeTransactionTest, ASecondSendStartsAfresh)
{
    // The two paths return different results, 1 and 2, so the value received tells which reply was
    // used.
    ASSERT_TRUE(script({ { "/first", QJsonArray { safeReply({ { "scan_result", 1 } }) } },
        { "/second", QJsonArray { safeReply({ { "scan_result", 2 } }) } } }));
    TransactionClient core;
    onEngine([&] {
        std::unique_ptr<SafeTransaction> transaction = SafeTransaction::create(&core);
        // The request is a temporary that ends with this statement, so send must have taken what
        // it needs from it before returning.
        ASSERT_TRUE(transaction->send(*requestTo(url("/first"), "http://a.b/")));
        ASSERT_TRUE(transaction->send(*requestTo(url("/second"), "http://a.b/")));
        serveEngineUntil([&] { return core.outcomes() > 0; });
        // Keeps serving after the outcome, so that a late reply to the first request would raise
        // the count above one.
        serveEngineFor(200);
    });
    EXPECT_EQ(core.responses, 1);
    EXPECT_EQ(core.failures, 0);
    EXPECT_EQ(core.response.scan_result, 2);

    TransactionClient shell;
    std::unique_ptr<SafeTransaction> transaction = SafeTransaction::create(&shell);
    ASSERT_TRUE(transaction->send(*requestTo(url("/first"), "http://a.b/")));
    ASSERT_TRUE(transaction->send(*requestTo(url("/second"), "http://a.b/")));
    ASSERT_TRUE(pumpUntil([&] { return shell.outcomes() > 0; }));
    pumpFor(0.2);
    EXPECT_EQ(shell.responses, 1);
    EXPECT_EQ(shell.response.scan_result, 2);
}

TEST_F(SafeTransactionTest, ARequestThatCannotGoOutAnswersFalse)
{
    TransactionClient client;
    const auto held = requestTo(QStringLiteral("not an address"), "http://b.c/");
    const URLSafeRequest& request = *held;
    // A false return is the whole answer: no callback comes, so a caller that waits for one after
    // false would wait forever.
    onEngine([&] { EXPECT_FALSE(SafeTransaction::create(&client)->send(request)); });
    EXPECT_EQ(client.outcomes(), 0);
}

// The request and response as the tables give them, byte for byte.
TEST_F(SafeTransactionTest, MessageBytesFollowTheFieldTables)
{
    URLSafeRequest request;
    request.caller.assign("vqm-ios");
    request.web_url.assign("http://b.c");
    QByteArray plain;
    ASSERT_TRUE(request.serializeToBytes(plain));
    // PackInfo: twelve empty strings, fields 1 to 12.
    const QByteArray packInfo = QByteArray::fromHex("0a00" "1200" "1a00" "2200" "2a00" "3200" "3a00" "4200" "4a00" "5200" "5a00" "6200");
    // After the 24 bytes of PackInfo come the caller with length 7, an empty field 3, zeros in
    // fields 4 and 5, the web_url with length 10, and empty fields 7 and 8. Unset fields are
    // written, not left out.
    const QByteArray expected = QByteArray::fromHex("0a18") + packInfo + QByteArray::fromHex("1207") + "vqm-ios"
        + QByteArray::fromHex("1a00" "2000" "2800" "320a") + "http://b.c" + QByteArray::fromHex("3a00" "4200");
    EXPECT_EQ(plain.toHex(), expected.toHex());
    EXPECT_EQ(request.kindCode(), 140);

    QByteArray packed;
    ASSERT_TRUE(MessagePacker::packSafeMessage(request, request.kindCode(), packed));
    // The envelope begins with the kind, low byte first: 140 is 8c 00.
    EXPECT_EQ(packed.left(16).toHex(), QByteArray("8c000100000000000000000000000000"));

    URLSafeResponse response;
    // Field 1 is 5, field 2 an empty string, field 3 the three bytes of "b.c" and field 4 is 2.
    const QByteArray reply = QByteArray::fromHex("0805" "1200" "1a03") + "b.c" + QByteArray::fromHex("2002");
    ASSERT_TRUE(response.parseFromBytes(reply.constData(), reply.size()));
    EXPECT_EQ(response.scan_result, 5);
    EXPECT_EQ(response.web_url.toByteArray(), "b.c");
    EXPECT_EQ(response.special, 2);
    EXPECT_EQ(response.kindCode(), 141);
}

namespace {
// Lowers the reply limit to 64 bytes, so that a short body can already exceed it.
class CappedSafeTransactionTest : public SafetyFixture {
protected:
    QByteArray extraDefaults() const override { return "[ServerLimits]\nServerReplyMaxBytes=64\n"; }
};
} // namespace

// The engine road collects no more than the server reply limit.
TEST_F(CappedSafeTransactionTest, TheEngineRoadStopsAtTheReplyLimit)
{
    // The lengths lie well to either side of the limit. With 8 there are 56 bytes left for the
    // envelope and the other fields, while 200 is too long by itself. The comparison with 64 below
    // looks at web_url alone, so a length close to 64 would need that overhead counted.
    for (int length : { 8, 200 }) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(script({ { "/urlsafe", QJsonArray { safeReply({ { "scan_result", 5 }, { "web_url", QString(length, 'a') } }) } } }));
        const auto held = requestTo(url("/urlsafe"), "http://b.c/");
        TransactionClient core;
        onEngine([&] {
            std::unique_ptr<SafeTransaction> transaction = SafeTransaction::create(&core);
            ASSERT_TRUE(transaction->send(*held));
            serveEngineUntil([&] { return core.outcomes() > 0; });
        });
        // Going over the limit ends in exactly one failure and no response, so the client is still
        // told.
        EXPECT_EQ(core.responses, length < 64 ? 1 : 0);
        EXPECT_EQ(core.failures, length < 64 ? 0 : 1);
    }
}
