/*
 * Checks what starting a resource handle does to the cookies and to the address of its request.
 * Each test starts handles on the engine thread through startAndStop(), which drops the load at
 * once, then looks at the cookie header for a host or at the address text left in the request. The
 * settings manager and the page business manager are process-wide, so the fixture destroys both
 * after each test to keep one test's host table and state out of the next.
 */
#include "foundation/device/SystemDevice.h"
#include "foundation/settings/CSettingManager.h"
#include "net/params/VqPageBusinessManager.h"
#include "net/transaction/ResourceHandle.h"
#include "tests/net/cookie/CookieTestSupport.h"

namespace {

class NoClient : public ResourceHandleClient {
    void willSendRequest(ResourceHandle*, ResourceRequest&, const ResourceResponse&) override { }
    void didReceiveResponse(ResourceHandle*, const ResourceResponse&) override { }
    void didReceiveData(ResourceHandle*, const char*, int, int) override { }
    void didFinishLoading(ResourceHandle*, double) override { }
    void didReceiveDataLength(ResourceHandle*, int) override { }
    void didFail(ResourceHandle*, const ResourceError&) override { }
};

// The resource handle start's parameter step, with the bundle's own-hosts
// table and page business configuration.
class ParamCookieTest : public cookietest::CookieFixture {
protected:
    void SetUp() override
    {
        CookieFixture::SetUp();
        SystemDevice::instance().setBundlePath(QStringLiteral(BRISENDA_SOURCE_DIR));
        // The defaults as the first start copies them into the data root.
        createDirectory(settingDirectory());
        // QFile::copy() fails rather than overwrites, so the data root must not hold this file
        // yet. The copy comes before instance() below, so that the settings manager finds the
        // defaults when it is created.
        ASSERT_TRUE(QFile::copy(QStringLiteral(BRISENDA_SOURCE_DIR "/res/Brisenda/setting/defsetting.ini"), settingDirectory() + QStringLiteral("defsetting.ini")));
        ASSERT_NE(CSettingManager::instance(), nullptr);
        // Drops a manager made earlier, so that the next use builds one under the bundle path and
        // settings just put in place.
        engine([] { VqPageBusinessManager::destroyInstance(); });
    }
    void TearDown() override
    {
        // Turns still queued by the test run first, while the manager they may use exists.
        engine([] {
            transtest::serveTurns();
            VqPageBusinessManager::destroyInstance();
        });
        CSettingManager::destroyInstance();
        SystemDevice::instance().setBundlePath(QString());
        CookieFixture::TearDown();
    }
    // Starts a handle for the address and stops its load at once; the
    // request as the start left it.
    static QString startAndStop(const char* url)
    {
        NoClient client;
        ResourceHandle handle(ResourceRequest(QUrl(QString::fromLatin1(url))), &client);
        handle.start(nullptr);
        // With the client gone before the cancel, the end of the load is not reported to it.
        handle.clearClient();
        handle.cancel();
        return handle.firstRequest().urlText();
    }
    // True only if the parameter cookie comes first in the header; another cookie before it would
    // give false.
    static bool hasParamCookie(const char* url) { return header(QString::fromLatin1(url)).startsWith(QStringLiteral("vqcpara=")); }
};

// One start on a table host sets the cookie for other table hosts too. Clearing the store makes a
// second write visible: the cookie stays away after the next start, until a host is added to the
// table, and then old and new hosts both get it.
TEST_F(ParamCookieTest, TableHostsGetTheCookieOncePerRunAndAgainForANewHost)
{
    engine([] {
        startAndStop("http://m.brisenda.net/");
        EXPECT_TRUE(hasParamCookie("http://nav.brisenda.net/"));
        EXPECT_TRUE(hasParamCookie("http://brisenda.com/"));
        EXPECT_EQ(header("http://brisenda.com/"), QStringLiteral("vqcpara=") + VqPageBusinessManager::instance().vqcparaValue(true));
        CookieStore::instance().clearAll();
        startAndStop("http://m.brisenda.net/");
        EXPECT_FALSE(hasParamCookie("http://nav.brisenda.net/"));
    });
    CSettingManager::instance()->updateIdentity([](ClientIdentity& id) { id.ownHosts.insert(QStringLiteral("new.brisenda.net"), QStringLiteral("vqcpara")); });
    engine([] {
        startAndStop("http://m.brisenda.net/");
        EXPECT_TRUE(hasParamCookie("http://new.brisenda.net/"));
        EXPECT_TRUE(hasParamCookie("http://nav.brisenda.net/"));
    });
}

TEST_F(ParamCookieTest, OtherHostsOfTheOwnDomainsByTheSuffixRule)
{
    engine([] {
        CSettingManager::instance(); // table loaded, but these hosts are not in it
        CSettingManager::existingInstance()->setOwnHostsReady(true);
        startAndStop("http://video.brisenda.com/a");
        EXPECT_TRUE(hasParamCookie("http://video.brisenda.com/"));
        // Each address is started itself before the check, so a missing cookie comes from the rule
        // and not from a start that never happened.
        for (const char* url : { "http://www.brisenda.com/", "http://bbs.brisenda.com/", "http://x.brisenda.cn/", "http://www.example.com/" }) {
            startAndStop(url);
            EXPECT_FALSE(hasParamCookie(url)) << url;
        }
    });
}

TEST_F(ParamCookieTest, PlaceholdersAreExpandedInTheRequest)
{
    engine([] {
        // The placeholder stays and its expansion goes right behind it: "frve" becomes
        // "&fr=...&ve=...", ahead of the existing "&x=1". The same query on a foreign host is left
        // alone.
        EXPECT_EQ(startAndStop("http://m.brisenda.net/p?vq_param_str=frve&x=1").toStdString(), "http://m.brisenda.net/p?vq_param_str=frve&fr=ipad&ve=1.0.0.102&x=1");
        EXPECT_EQ(startAndStop("http://www.example.com/p?vq_param_str=frve").toStdString(), "http://www.example.com/p?vq_param_str=frve");
        // The device parameters only after the query's "?" and the last "/".
        EXPECT_TRUE(startAndStop("http://m.brisenda.net/m.swf?vq_support_flash=1").contains(QLatin1String("&dn=")));
        EXPECT_FALSE(startAndStop("http://m.brisenda.net/vq_support_flash=1/m.swf?x").contains(QLatin1String("&dn=")));
    });
}

} // namespace
