#include "features/ads/AdManager.h"
#include "features/serverdata/ServerDataValues.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/appcenter/AppCenterTestSupport.h"

using namespace appcentertest;

namespace {

struct Slot : IAdSlot {
    void resetWidth() override { }
    void repaint() override { ++repaints; }
    int repaints = 0;
};

std::unique_ptr<sl> entries(int n, const char* prefix = "e")
{
    auto message = std::make_unique<sl>();
    for (int i = 0; i < n; ++i) {
        AdItem* item = message->items.add();
        item->ad_name.assign(QByteArray(prefix) + QByteArray::number(i));
        item->ad_url.assign(QByteArray("http://ad.example/") + QByteArray::number(i));
        item->file_name.assign("f");
    }
    return message;
}

class AdListTest : public AppCenterFixture {
protected:
    bool startPeer() const override { return false; }
    void SetUp() override
    {
        AppCenterFixture::SetUp();
        onEngine([this] {
            manager = std::make_unique<AdManager>();
            manager->setRandomSource([] { return 0.0; });
            manager->setResourceFolder(folder);
        });
    }
    void TearDown() override
    {
        onEngine([this] { manager.reset(); });
        AppCenterFixture::TearDown();
    }
    // What each slot shows, "-" for nothing.
    QString shown(const QString& key, const std::vector<Slot*>& group)
    {
        QStringList out;
        onEngine([&] {
            for (Slot* slot : group) {
                const AdEntry* entry = manager->adDataFor(key, slot);
                out << (entry ? entry->name : QStringLiteral("-"));
            }
        });
        return out.join(QLatin1Char('/'));
    }
    void attach(const QString& key, const std::vector<Slot*>& group)
    {
        onEngine([&] {
            for (Slot* slot : group)
                manager->adItem(key)->addSlot(slot);
        });
    }
    void naviTab()
    {
        onEngine([&] { manager->onNaviTabShown(); });
    }
    std::unique_ptr<AdManager> manager;
};

} // namespace

// Two group of a non-rotating key over five entries: the second slot's
// registration makes the step 2; each navigation-tab choice a second or
// more apart moves them on, and past the end they start again at 0.
TEST_F(AdListTest, NavigationTabChoicesMoveTwoSlotsOverFiveEntries)
{
    Slot a, b;
    onEngine([&] {
        manager->setAdMessage("sl_ad_k", *entries(5));
        manager->registerSlot("sl_ad_k", false);
        manager->registerSlot("sl_ad_k", false);
    });
    attach("sl_ad_k", { &a, &b });
    EXPECT_EQ(shown("sl_ad_k", { &a, &b }), "e0/e1");
    const char* const steps[] = { "e2/e3", "e4/e0", "e0/e1" };
    for (const char* expected : steps) {
        platform::Clock::advance(1.5);
        naviTab();
        EXPECT_EQ(shown("sl_ad_k", { &a, &b }), expected);
    }
    // Twice within one second moves once.
    platform::Clock::advance(1.5);
    naviTab();
    platform::Clock::advance(0.5);
    naviTab();
    EXPECT_EQ(shown("sl_ad_k", { &a, &b }), "e2/e3");
    EXPECT_GT(a.repaints, 0);
}

// More group than entries wrap round the list.
TEST_F(AdListTest, SixSlotsOverFiveEntriesWrap)
{
    Slot s[6];
    onEngine([&] { manager->setAdMessage("sl_ad_w", *entries(5)); });
    attach("sl_ad_w", { &s[0], &s[1], &s[2], &s[3], &s[4], &s[5] });
    EXPECT_EQ(shown("sl_ad_w", { &s[0], &s[1], &s[2], &s[3], &s[4], &s[5] }), "e0/e1/e2/e3/e4/e0");
}

// A rotating key moves by itself: first after 3 s, then every 5 s. A server
// message replaces the entries and keeps the rotation.
TEST_F(AdListTest, RotatingSlotsMoveAfterThreeSecondsThenEveryFive)
{
    Slot a;
    onEngine([&] {
        manager->setAdMessage("sl_ad_r", *entries(3));
        manager->registerSlot("sl_ad_r", true);
        manager->adItem("sl_ad_r")->addSlot(&a);
        manager->adItem("sl_ad_r")->startRotation();
    });
    EXPECT_EQ(shown("sl_ad_r", { &a }), "e0");
    platform::Clock::advance(2.9);
    EXPECT_TRUE(engineUntil([] { return true; }));
    EXPECT_EQ(shown("sl_ad_r", { &a }), "e0");
    platform::Clock::advance(0.1);
    ASSERT_TRUE(engineUntil([&] { return a.repaints == 1; }));
    EXPECT_EQ(shown("sl_ad_r", { &a }), "e1");
    platform::Clock::advance(5.0);
    ASSERT_TRUE(engineUntil([&] { return a.repaints == 2; }));
    EXPECT_EQ(shown("sl_ad_r", { &a }), "e2");
    // Navigation-tab choices leave a rotating list alone.
    platform::Clock::advance(1.5);
    naviTab();
    EXPECT_EQ(shown("sl_ad_r", { &a }), "e2");

    onEngine([&] {
        manager->setAdMessage("sl_ad_r", *entries(2, "n"));
        EXPECT_TRUE(manager->adItem("sl_ad_r")->isRotating());
        EXPECT_EQ(manager->adDataFor("sl_ad_r", &a), nullptr); // attaches at its next paint
        manager->adItem("sl_ad_r")->addSlot(&a);
    });
    EXPECT_EQ(shown("sl_ad_r", { &a }), "n0");
}

// The ad frame's address: the prefix, then v, poid and the fixed tail, in
// this order, the page's values percent-encoded; none without a prefix.
TEST_F(AdListTest, TheAdAddressKeepsItsOrderAndEncodesThePagesValues)
{
    onEngine([&] {
        ServerDataValues::setAdServerPrefix(QString());
        EXPECT_TRUE(manager->buildAdRequestUrl("3", "7").isEmpty());
        ServerDataValues::setAdServerPrefix("http://ad.example/a?vq_param_str=sn");
        const QString address = manager->buildAdRequestUrl("1&x", "7");
        EXPECT_TRUE(address.startsWith("http://ad.example/a?")) << address.toStdString();
        EXPECT_TRUE(address.endsWith("&v=1%26x&poid=7&charset=utf8&format=html&target=top")) << address.toStdString();
        ServerDataValues::setAdServerPrefix("http://ad.example/a?nothing");
        EXPECT_TRUE(manager->buildAdRequestUrl("3", "7").isEmpty());
        ServerDataValues::setAdServerPrefix(QString());
    });
}

// A key without a stored list has no entries; its group show nothing.
TEST_F(AdListTest, AKeyWithoutAStoredListShowsNothing)
{
    Slot a;
    onEngine([&] {
        manager->registerSlot("sl_ad_none", false);
        manager->adItem("sl_ad_none")->addSlot(&a);
    });
    EXPECT_EQ(shown("sl_ad_none", { &a }), "-");
}
