/*
 * Checks settings helpers that need no running manager: unwrapping of ext: and command addresses,
 * the command tables, the user agent texts and the build stamp. parseCommandUrl peels ext:
 * prefixes first and then swaps a command link for the address registered under its name in the
 * CommandUrlTable. An address it does not recognise comes back unchanged, so ordinary addresses
 * can pass through it.
 */
#include "foundation/settings/CommandUrlTable.h"
#include "foundation/settings/ExtCommandTable.h"
#include "foundation/settings/UserAgent.h"

#include <gtest/gtest.h>

namespace {

class ParseCommandUrlTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Registered in mixed case while the cases below ask for SYNC_favo and sync_favo, so the
        // lookup has to ignore case.
        m_commands.add("Sync_Favo", "http://favo.example.net/sync", "", "");
    }
    CommandUrlTable m_commands;
};

TEST_F(ParseCommandUrlTest, PrefixKindsPeelAndBareHostsGetAScheme)
{
    // Peeling stops after five prefixes: six ext:a: before g.example leave one ext:a: and no
    // scheme is added, while five before h.example all go. The es and as kinds also drop the field
    // after them, so ext:es:skip:d.example gives d.example, but ext:es:only has no further field
    // and stays whole.
    const std::pair<const char*, const char*> cases[] = {
        {"EXT:A:www.example.com", "http://www.example.com"},
        {"ext:e:http://a.example/x", "http://a.example/x"},
        {"ext:Wo:b.example", "http://b.example"},
        {"ext: WebKit :c.example", "http://c.example"},
        {"ext:es:skip:d.example", "http://d.example"},
        {"Ext:AS:skip:https://e.example/", "https://e.example/"},
        {"ext:es:only", "ext:es:only"},
        {"ext:app_is_id:123456|", "http://123456"},
        {"ext:app_is_id:123456", "http://123456"},
        {"ext:other:f.example", "ext:other:f.example"},
        {"ext:startpage", "ext:startpage"},
        {"ext:a:ext:a:ext:a:ext:a:ext:a:ext:a:g.example", "ext:a:g.example"},
        {"ext:a:ext:a:ext:a:ext:a:ext:a:h.example", "http://h.example"},
        {"http://www.example.com/", "http://www.example.com/"},
        {"www.example.com", "www.example.com"},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(parseCommandUrl(QString::fromLatin1(address), m_commands), QString::fromLatin1(expected))
            << address;
}

TEST_F(ParseCommandUrlTest, CommandLinksMapToTheRegisteredAddress)
{
    // What follows the second question mark is carried over to the registered address:
    // sync_favo?a=1&b=2 becomes .../sync?a=1&b=2. Host, parameter name and command name must all
    // match, otherwise the whole link is returned as it came, its own query included.
    const std::pair<const char*, const char*> cases[] = {
        {"http://command/?command=SYNC_favo?a=1&b=2", "http://favo.example.net/sync?a=1&b=2"},
        {"HTTP://COMMAND/?command=sync_favo", "http://favo.example.net/sync"},
        {"ext:a:command/?command=sync_favo?x", "http://favo.example.net/sync?x"},
        {"http://command/?command=unknown?a=1", "http://command/?command=unknown?a=1"},
        {"http://command/?command=unknown", "http://command/?command=unknown"},
        {"http://command/?cmd=sync_favo", "http://command/?cmd=sync_favo"},
        {"http://other/?command=sync_favo", "http://other/?command=sync_favo"},
    };
    for (const auto& [address, expected] : cases)
        EXPECT_EQ(parseCommandUrl(QString::fromLatin1(address), m_commands), QString::fromLatin1(expected))
            << address;
}

TEST(CommandUrlTable, ANameRegisteredAgainKeepsOnlyTheSecond)
{
    CommandUrlTable table;
    table.add("Help", "http://a.example/", "x", "");
    // The second add replaces the first entry because names are compared in lower case, which is
    // also how the entry stores them.
    const CommandUrlEntry& entry = table.add("HELP", "http://b.example/", "y", "vqcpara");
    EXPECT_EQ(table.size(), 1);
    EXPECT_EQ(entry.name, "help");
    EXPECT_EQ(table.url("hElP"), "http://b.example/");
    EXPECT_TRUE(table.url("none").isEmpty());
}

TEST(ExtCommandTable, LookupIgnoresCaseButTheKindDoesNot)
{
    ExtCommandTable table;
    table.build();
    EXPECT_EQ(table.size(), 22);
    // Building again must not add the entries twice.
    table.build();
    EXPECT_EQ(table.size(), 22);
    EXPECT_TRUE(table.isExtCommand("EXT:QUIT"));
    // Kind 1 is also the answer for a text that has no exact match, so EXT:QUIT gets 1 although
    // isExtCommand accepts it.
    EXPECT_EQ(table.kind("EXT:QUIT"), 1);
    EXPECT_EQ(table.kind("ext:quit"), 2);
    EXPECT_EQ(table.kind("ext:call_camera_plugin"), 2);
    EXPECT_FALSE(table.isExtCommand("ext:lp:lp_navi"));
    EXPECT_EQ(table.kind("ext:lp:lp_navi"), 1);
}

TEST(UserAgent, TypesGiveTheExactTexts)
{
    const QString def = buildDefaultUserAgent(4.3f, "iPad2,1");
    EXPECT_EQ(def,
        "Mozilla/5.0 (iPad; U; CPU OS 4_3 like Mac OS X; zh-cn Model:iPad2,1) AppleWebKit/533.17.9 "
        "(KHTML, like Gecko) Version/5.0.2 Mobile/8C148 Safari/6533.18.5");
    EXPECT_EQ(userAgentForType(1, def), def);
    EXPECT_EQ(userAgentForType(2, def),
        "Mozilla/5.0 (Windows; U; Windows NT 5.2; en-US) AppleWebKit/534.10 (KHTML, like Gecko) "
        "Chrome/8.0.558.0 Safari/534.10");
    EXPECT_EQ(userAgentForType(3, def),
        "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_1_3 like Mac OS X; en-us) AppleWebKit/528.18 "
        "(KHTML, like Gecko) Version/4.0 Mobile/7E18 Safari/528.16");
    // Types outside 1 to 3 give an empty text, not the default one.
    EXPECT_EQ(userAgentForType(0, def), "");
    EXPECT_EQ(userAgentForType(4, def), "");
}

TEST(UserAgent, VersionAndModelForms)
{
    // A zero minor version is left out, so 5.0 gives 5 and not 5_0.
    EXPECT_TRUE(buildDefaultUserAgent(5.0f, "iPad1,1").contains("CPU OS 5 like"));
    EXPECT_TRUE(buildDefaultUserAgent(4.2f, "iPad1,1").contains("CPU OS 4_2 like"));
    EXPECT_TRUE(buildDefaultUserAgent(4.2f, "12345678").contains("Model:12345678)"));
    // Eight characters of model still fit; a ninth empties the model field instead of cutting it.
    EXPECT_TRUE(buildDefaultUserAgent(4.2f, "123456789").contains("zh-cn Model:) AppleWebKit"));
}

TEST(BuildStamp, YearMonthDayHour)
{
    EXPECT_EQ(buildStampString("Nov 21 2011", "15:08:33"), "2011112115");
    // The compiler's date pads a one-digit day with a space, which has to become a zero to keep
    // the stamp at ten digits.
    EXPECT_EQ(buildStampString("Jan  3 2012", "07:00:00"), "2012010307");
    // An unknown month adds nothing, so the stamp shrinks to eight digits: 2011, 21, 15.
    EXPECT_EQ(buildStampString("Foo 21 2011", "15:08:33"), "20112115");
    EXPECT_EQ(buildStampString().size(), 10);
}

} // namespace
