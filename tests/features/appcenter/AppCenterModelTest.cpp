#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/appcenter/AppCenterTestSupport.h"

using namespace appcentertest;

namespace {

class AppCenterModelTest : public AppCenterFixture {
protected:
    void SetUp() override
    {
        AppCenterFixture::SetUp();
        makeModel();
    }
    bool add(const char* id, const QString& address, const char* name = "App")
    {
        bool added = false;
        onEngine([&] { added = model->addApp(QString::fromLatin1(id), address, QString::fromUtf8(name)); });
        return added;
    }
    bool askedCountIs(int n)
    {
        return engineUntil([&] { return askedIds().size() >= n; }) && askedIds().size() == n;
    }
    static QJsonObject replyListing(const QJsonArray& items)
    {
        return QJsonObject { { "appstore", QJsonObject { { "status", 1 }, { "items", items } } } };
    }
};

std::unique_ptr<ResAppStore> fullList(const std::vector<std::pair<int, int>>& idAndType)
{
    auto reply = std::make_unique<ResAppStore>();
    reply->status = 1;
    for (const auto& [id, type] : idAndType) {
        AppItem* item = reply->items.add();
        item->app_id = id;
        item->type = type;
        item->delete_ = true;
        item->name.assign(QByteArray("n") + QByteArray::number(id));
        item->url.assign(QByteArray("http://a.b/") + QByteArray::number(id));
        item->icon_type = 2;
    }
    return reply;
}

} // namespace

// Two adds in a row: the first is asked at once, the second waits and is
// asked right after the first reply.
TEST_F(AppCenterModelTest, TheSecondAddedAppIsAskedAfterTheFirstReply)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { replyListing({ appItem(1, 1, "One", "http://one.example/") }),
                                     replyListing({ appItem(2, 1, "Two", "http://two.example/") }) } } }));
    // Both, and their states, in one engine turn: the first reply cannot
    // come between them.
    bool added = false;
    int first = -1;
    int second = -1;
    onEngine([&] {
        added = model->addApp(QStringLiteral("1"), url("/as"), QStringLiteral("App"))
            && model->addApp(QStringLiteral("2"), url("/as"), QStringLiteral("App"));
        first = model->itemAt(0) ? model->itemAt(0)->status : -1;
        second = model->itemAt(1) ? model->itemAt(1)->status : -1;
    });
    ASSERT_TRUE(added);
    EXPECT_EQ(first, AppCenterItem::Installing);
    EXPECT_EQ(second, AppCenterItem::Waiting);
    EXPECT_EQ(box.events, (QStringList { "add 1", "scroll", "add 1", "scroll" }));
    ASSERT_TRUE(engineUntil([&] { return model->itemAt(1)->status == AppCenterItem::Ready; }));
    EXPECT_EQ(status(0), AppCenterItem::Ready);
    EXPECT_EQ(askedIds(), (QStringList { "1", "2" }));
    onEngine([&] {
        EXPECT_EQ(model->itemAt(0)->name, "One");
        EXPECT_EQ(model->itemAt(1)->url, "http://two.example/");
        EXPECT_EQ(model->userAppCount(), 2);
    });
}

// An app already in the grid is not added again: tip 6, nothing sent.
// An address off the maker's hosts adds nothing and sends nothing.
TEST_F(AppCenterModelTest, DuplicatesAndForeignAddressesAddNothing)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { replyListing({ appItem(5, 1, "Five", "http://five.example/") }) } } }));
    ASSERT_TRUE(add("5", url("/as")));
    ASSERT_TRUE(engineUntil([&] { return model->itemAt(0)->status == AppCenterItem::Ready; }));
    box.events.clear();
    EXPECT_FALSE(add("5", url("/as")));
    EXPECT_EQ(box.events, QStringList { "tip 6" });
    EXPECT_FALSE(add("6", QStringLiteral("http://elsewhere.example/as")));
    EXPECT_FALSE(add("7", QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(add("x", url("/as")));
    EXPECT_EQ(count(), 1);
    EXPECT_EQ(askedIds(), QStringList { "5" });
}

// A refused app (status 0) goes at once with tip 3; its page is loaded 1 s
// later; another app the reply failed goes with the cleanup 3 s later.
TEST_F(AppCenterModelTest, ARefusedAppGoesAtOnceAndItsPageIsLoadedASecondLater)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { QJsonObject { { "appstore", QJsonObject { { "status", 0 }, { "url", "http://fail.example/x" } } } } } } }));
    ASSERT_TRUE(add("1", url("/as")));
    ASSERT_TRUE(engineUntil([&] { return box.events.contains("tip 3"); }));
    EXPECT_EQ(count(), 0);
    onEngine([&] { EXPECT_EQ(model->userAppCount(), 0); });
    EXPECT_FALSE(box.events.contains("load http://fail.example/x"));
    advance(1.0);
    ASSERT_TRUE(engineUntil([&] { return box.events.contains("load http://fail.example/x"); }));
    EXPECT_EQ(box.events.mid(box.events.indexOf("remove 1")), (QStringList { "remove 1", "load http://fail.example/x" }));
}

// A reply that never comes: after 30 s the app fails (tip 4), 3 s later it
// goes; the next add is asked at once again... once a reply or cleanup ran.
TEST_F(AppCenterModelTest, AnUnansweredRequestFailsAfterThirtySecondsAndGoesThreeSecondsLater)
{
    ASSERT_TRUE(script({ { "/as", QJsonArray { QJsonObject { { "status", 404 }, { "body", "<html>gone</html>" } } } } }));
    ASSERT_TRUE(add("1", url("/as")));
    ASSERT_TRUE(askedCountIs(1));
    advance(29.0);
    EXPECT_EQ(status(0), AppCenterItem::Installing);
    advance(1.0);
    ASSERT_TRUE(engineUntil([&] { return model->itemAt(0) && model->itemAt(0)->status == AppCenterItem::Failed; }));
    EXPECT_TRUE(box.events.contains("tip 4"));
    advance(3.0);
    ASSERT_TRUE(engineUntil([&] { return model->count() == 0; }));
    EXPECT_TRUE(box.events.contains("remove 1 leave"));
}

// A full list: listed apps the user deleted stay out, listed apps it lacks
// go, apps the user added stay.
TEST_F(AppCenterModelTest, AFullListKeepsDeletedIdsOutAndRemovesOnlyMissingListedApps)
{
    onEngine([&] {
        model->mergeFullList(*fullList({ { 10, 0 }, { 11, 0 }, { 12, 0 } }));
        ASSERT_EQ(model->count(), 3);
        ASSERT_TRUE(model->addApp("20", url("/as"), "Mine"));
        model->removeAt(1, false); // the user deletes listed app 11
        EXPECT_EQ(model->deletedIds(), std::vector<int32_t> { 11 });
        box.events.clear();
        model->mergeFullList(*fullList({ { 11, 0 }, { 12, 0 }, { 13, 0 } }));
        QList<int> ids;
        for (int i = 0; i < model->count(); ++i)
            ids << model->itemAt(i)->id;
        EXPECT_EQ(ids, (QList<int> { 12, 20, 13 }));
        EXPECT_EQ(model->deletedIds(), std::vector<int32_t> { 11 });
        // One added (13), one removed (10): no net change for the box.
        EXPECT_TRUE(box.events.isEmpty());
        // A reply (not a full list) naming a deleted id brings it back.
        model->onAppData(*fullList({ { 11, 0 } }));
        EXPECT_EQ(model->itemAt(3)->id, 11);
        EXPECT_TRUE(model->deletedIds().empty());
    });
}

// Message counts: 3 and 150 give 153; a negative count is ignored; the
// community count comes as its own message.
TEST_F(AppCenterModelTest, MessageCountsSumOverTheNamedApps)
{
    onEngine([&] {
        model->mergeFullList(*fullList({ { 1, 0 }, { 2, 0 }, { 3, 0 } }));
        AsMsgCounts counts;
        for (const auto& [id, n] : std::vector<std::pair<int, int>> { { 1, 3 }, { 2, 150 }, { 3, -1 }, { 99, 7 } }) {
            AsMsgCount* entry = counts.msg_count.add();
            entry->app_id = id;
            entry->count = n;
        }
        XqMsg community;
        community.msg_count = 4;
        UnMessages messages;
        UnMessage* apps = messages.msg.add();
        apps->type = 1000;
        QByteArray bytes;
        ASSERT_TRUE(MessagePacker::serializePlain(counts, bytes));
        apps->body.assign(bytes);
        UnMessage* tarnis = messages.msg.add();
        tarnis->type = 1;
        ASSERT_TRUE(MessagePacker::serializePlain(community, bytes));
        tarnis->body.assign(bytes);
        model->applyMessageCounts(messages);
        EXPECT_EQ(model->appMessageCount(), 153);
        EXPECT_EQ(model->itemAt(2)->messageCount, 0);
        EXPECT_EQ(model->tarnisMessageCount(), 4);
        EXPECT_EQ(box.viewRepaints, 1);
        // Opening app 2 reads its messages.
        model->clearMessagesOf(1);
        EXPECT_EQ(model->appMessageCount(), 3);
        EXPECT_EQ(model->itemAt(1)->messageCount, 0);
    });
}

// With no app box on screen no message reaches the shell.
TEST_F(AppCenterModelTest, WithoutABoxNoMessageIsPosted)
{
    onEngine([&] {
        model->unregisterBox(&box);
        model->mergeFullList(*fullList({ { 1, 1 } }));
        EXPECT_FALSE(model->addApp("1", url("/as"), "x"));
    });
    EXPECT_TRUE(box.events.isEmpty());
}
