#include "foundation/thread/EngineCommandQueue.h"
#include "net/cookie/CookieEngineCommands.h"
#include "tests/net/cookie/CookieTestSupport.h"

namespace {
using namespace cookietest;
using CookieEngineCommandsTest = CookieFixture;

// Runs one command through the dispatcher, as the engine thread does.
int dispatch(uint32_t type)
{
    EngineCommand record;
    record.type = type;
    return EngineCommandQueue::instance().dispatch(&record);
}

TEST_F(CookieEngineCommandsTest, ShutdownSavesAndReleasesTheStore)
{
    registerCookieEngineCommands();
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "a=1; max-age=86400"));
        ASSERT_FALSE(QFile::exists(cookieFile(QStringLiteral(".www.example.com"))));
        EXPECT_EQ(dispatch(1), 0);
        EXPECT_FALSE(CookieStore::exists());
        EXPECT_TRUE(QFile::exists(cookieFile(QStringLiteral(".www.example.com"))));
        // A later process reads the cookie from its file.
        forgetEverything();
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("a=1"));

        // Without a store the command makes none.
        CookieStore::releaseStore();
        EXPECT_EQ(dispatch(1), 0);
        EXPECT_FALSE(CookieStore::exists());
    });
}

} // namespace
