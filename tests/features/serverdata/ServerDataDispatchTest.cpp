/*
 * Feeds hand-made server messages to PageFeatureServerData and checks what lands in the state
 * behind ServerDataValues, AdMarkers and AdManager. Dispatches, and the reads of addresses and
 * ads, run through onEngine. That state is shared and outlives a test, so the tests reset or
 * remove the values they leave behind.
 */
#include "features/ads/AdManager.h"
#include "features/serverdata/PageFeatureServerData.h"
#include "features/serverdata/ServerDataValues.h"
#include "hooks/elements/AdMarkers.h"
#include "services/proto/ResourceMessages.h"
#include "tests/features/appcenter/AppCenterTestSupport.h"

using namespace appcentertest;

namespace {

class ServerDataDispatchTest : public AppCenterFixture {
protected:
    bool startPeer() const override { return false; }
    // The message is moved on to the receiver, so a second call needs a fresh one. The lambda
    // borrows the arguments by reference and so relies on onEngine having run it before returning.
    void dispatch(int kind, const QString& name, std::unique_ptr<Message> message = nullptr)
    {
        onEngine([&] { receiver.dispatchServerData(kind, name, std::move(message)); });
    }
    std::unique_ptr<sl> oneAd()
    {
        auto ads = std::make_unique<sl>();
        AdItem* item = ads->items.add();
        item->ad_name.assign("ad");
        item->ad_url.assign("http://ad.example/");
        item->file_name.assign("f");
        return ads;
    }
    PageFeatureServerData receiver;
};

} // namespace

// Empty texts leave the app-center address and the ad prefix as they were;
// the ad limit takes numbers only.
TEST_F(ServerDataDispatchTest, EmptyTextsKeepValuesAndTheAdLimitTakesNumbersOnly)
{
    QString startAddress;
    onEngine([&] { startAddress = ServerDataValues::appCenterAddress(); });
    EXPECT_TRUE(startAddress.startsWith("ext:app_is_id:http://"));
    EXPECT_TRUE(startAddress.endsWith("/appstore/AppCenter/index"));
    dispatch(0, QString());
    dispatch(5, QString());
    onEngine([&] {
        EXPECT_EQ(ServerDataValues::appCenterAddress(), startAddress);
        EXPECT_TRUE(ServerDataValues::adServerPrefix().isEmpty());
    });
    // The empty texts are repeated over values that are now set. This tells "keeps the current
    // value" apart from "goes back to the starting value", which the first round could not.
    dispatch(0, "ext:app_is_id:http://apps.brisenda.net/x");
    dispatch(5, "http://ad.brisenda.net/?vq_param_str=sn");
    dispatch(0, QString());
    dispatch(5, QString());
    onEngine([&] {
        EXPECT_EQ(ServerDataValues::appCenterAddress(), "ext:app_is_id:http://apps.brisenda.net/x");
        EXPECT_EQ(ServerDataValues::adServerPrefix(), "http://ad.brisenda.net/?vq_param_str=sn");
        // The setters are called directly because a dispatched empty text is ignored and could not
        // clear anything.
        ServerDataValues::setAppCenterAddress(QString());
        ServerDataValues::setAdServerPrefix(QString());
    });

    const int before = AdMarkers::frameLimit();
    dispatch(6, "5");
    EXPECT_EQ(AdMarkers::frameLimit(), 5);
    // "x" is no number, so the 5 has to survive instead of turning into 0.
    dispatch(6, "x");
    EXPECT_EQ(AdMarkers::frameLimit(), 5);
    AdMarkers::setFrameLimit(before);
}

// A removal (kind 4) compares "sl_ad_" with case, while the user-data
// service sends kind 3 for any case: a capitalised key is set, never removed.
TEST_F(ServerDataDispatchTest, ARemovalComparesTheAdPrefixWithCase)
{
    dispatch(3, "SL_AD_x", oneAd());
    dispatch(4, "SL_AD_x");
    onEngine([&] { EXPECT_NE(AdManager::instance().adItem("SL_AD_x"), nullptr); });
    dispatch(3, "sl_ad_y", oneAd());
    dispatch(4, "sl_ad_y");
    onEngine([&] {
        EXPECT_EQ(AdManager::instance().adItem("sl_ad_y"), nullptr);
        // This ad outlived its kind 4 message, so it is taken out by hand or later tests would
        // find it in the shared manager.
        AdManager::instance().removeAd("SL_AD_x");
    });
}

// A message of another class than its kind names is dropped, not misread.
TEST_F(ServerDataDispatchTest, AMessageOfTheWrongClassIsIgnored)
{
    dispatch(3, "sl_ad_z", std::make_unique<ResAppStore>());
    onEngine([&] { EXPECT_EQ(AdManager::instance().adItem("sl_ad_z"), nullptr); });
    dispatch(9, "x", oneAd());
}
