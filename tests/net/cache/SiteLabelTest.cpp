/*
 * Checks how a host name is reduced to the label that groups its resources, and which labels may
 * serve as folder names.
 */
#include "net/cache/SiteLabel.h"

#include <gtest/gtest.h>

TEST(SiteLabel, LabelBeforeTheTopLevelAndOneGenericName)
{
    const struct {
        const char* host;
        const char* label; // null: none
    } cases[] = {
        {"img.news.shop.com", "shop"},
        {"www.shop.com", "shop"},
        {"www.shop.com.cn", "shop"},
        {"www.shop.co.uk", "co"},
        {"a.shop.COM", "shop"},
        {"shop.net", "shop"},
        {"example.de", "example"},
        {"com.cn", nullptr},
        {"localhost", nullptr},
        {"127.0.0.1", "0"},
        {"..www..shop.org.", "shop"},
        {"", nullptr},
    };
    for (const auto& c : cases) {
        const QString label = siteLabelOfHost(QString::fromLatin1(c.host));
        if (c.label)
            EXPECT_EQ(label, QString::fromLatin1(c.label)) << c.host;
        else
            EXPECT_TRUE(label.isNull()) << c.host;
    }
    EXPECT_EQ(siteLabelOfUrl(QStringLiteral("http://img.shop.com:8080/a.png")), QStringLiteral("shop"));
}

TEST(SiteLabel, OnlyPlainNamesBecomeFolders)
{
    EXPECT_TRUE(isSafeSiteFolderName(QStringLiteral("shop")));
    for (const char* bad : {"", ".", "..", "a/b", "a\\b", "a\nb"})
        EXPECT_FALSE(isSafeSiteFolderName(QString::fromLatin1(bad))) << bad;
}
