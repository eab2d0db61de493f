#include "net/http/SetCookieSplitter.h"
#include <gtest/gtest.h>

TEST(SetCookieSplitter, SplitsAtCommasOutsideExpiresDates)
{
    const struct {
        const char* value;
        QStringList cookies;
    } cases[] = {
        { "a=1", { "a=1" } },
        { "a=1, b=2; expires=Wed, 09 Jun 2021 10:18:14 GMT",
            { "a=1", " b=2; expires=Wed 09 Jun 2021 10:18:14 GMT" } },
        { "a=1; Expires=Thu, 01 Jan 2037 00:00:00 GMT; Path=/, b=2",
            { "a=1; Expires=Thu 01 Jan 2037 00:00:00 GMT; Path=/", " b=2" } },
        // The last piece ends inside a date but has nothing to join: alone.
        { "a=1, b=2; expires=Wed", { "a=1", " b=2; expires=Wed" } },
        // A cookie whose name begins with "expires" is a cookie of its own.
        { "expires_at=1, b=2", { "expires_at=1", " b=2" } },
        { "a=1; expires_at=Wed, b=2", { "a=1; expires_at=Wed", " b=2" } },
        // A date without a day name has no comma of its own.
        { "a=1; expires=09-Jun-2021 10:18:14 GMT, b=2", { "a=1; expires=09-Jun-2021 10:18:14 GMT", " b=2" } },
        { "a=1,, b=2,", { "a=1", " b=2" } },
        { "", {} },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VqNet::splitSetCookieValue(QString::fromLatin1(c.value)), c.cookies) << c.value;
}
