/*
 * Pins the exact file header texts, the order and count of the page parameter codes, and the one
 * shared server address holder.
 */
#include "foundation/tables/ServerAddresses.h"
#include "foundation/tables/StaticTables.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace {

TEST(StaticTables, FileHeadersKeepTheirStoredSpelling)
{
    // Compared byte for byte, line ending included, so respelling the stored header fails here.
    EXPECT_STREQ(tables::kHistoryFileHeader, "[Hisotry ver=1.0]\r\n");
    EXPECT_STREQ(tables::kBookmarkFileHeader, "[Bookmark ver=1.0]\r\n");
}

TEST(StaticTables, PageParameterCodesAreSeventeenInOrder)
{
    QStringList codes = QString::fromLatin1(tables::kPageParameterCodes).split(QLatin1Char(','));
    EXPECT_EQ(codes.size(), tables::kPageParameterCodeCount);
    EXPECT_EQ(codes.first(), QStringLiteral("sn"));
    EXPECT_EQ(codes.at(8), QStringLiteral("li"));
    EXPECT_EQ(codes.last(), QStringLiteral("pv"));
}

TEST(StaticTables, ServerAddressesStartEmpty)
{
    // Holds only while nothing earlier in the process has filled the address.
    EXPECT_TRUE(ServerAddresses::instance().secondServerAddress.isEmpty());
    EXPECT_EQ(&ServerAddresses::instance(), &ServerAddresses::instance());
}

} // namespace
