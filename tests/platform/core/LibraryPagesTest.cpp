#include "platform/core/LibraryPages.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

namespace {

// Libraries of this process keep working once their read-only data went back:
// their relocated parts (virtual tables, addresses) are never handed back, so
// calls through them still land.
TEST(LibraryPages, LibrariesWorkAfterTheirDataPagesWentBack)
{
    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        { "libQt5Core", true },
        { "libstdc++", true },
        { "no-such-library", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::releaseLibraryDataPages(c.name) > 0, c.found) << c.name;
    QObject object;
    object.setObjectName(QString::number(42).repeated(3).toUpper());
    EXPECT_EQ(object.objectName(), QStringLiteral("424242"));
    EXPECT_EQ(QString::fromUtf8("\xE5\x8C\x97").toUtf8(), QByteArray("\xE5\x8C\x97"));
}

} // namespace
