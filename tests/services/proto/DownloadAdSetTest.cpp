/*
 * Checks how a set of download ads keeps attributes and owned entries, and how a resource list is
 * searched by URL.
 */
#include "services/proto/DownloadAdSet.h"
#include "services/proto/ResourceMessages.h"

#include <gtest/gtest.h>

namespace {

TEST(DownloadAdSet, EmptyKeysAndValuesAreNotStored)
{
    DownloadAdSet set;
    set.setAttribute("pos", "top");
    set.setAttribute("pos", "");
    set.setAttribute("", "x");
    set.setAttribute("pos", "bottom");
    EXPECT_EQ(set.attributes().size(), 1);
    EXPECT_EQ(set.attributes().value("pos"), "bottom");

    auto entry = std::make_unique<DownloadAdEntry>();
    DownloadAdEntry* raw = entry.get();
    set.addEntry(std::move(entry));
    // For a moment two owners hold one object, so addEntry must let go of the repeated pointer
    // without deleting the entry it already keeps.
    set.addEntry(std::unique_ptr<DownloadAdEntry>(raw)); // the same object again
    EXPECT_EQ(set.entries().size(), 1u);

    set.reset();
    EXPECT_TRUE(set.attributes().isEmpty());
    EXPECT_TRUE(set.entries().empty());
}

TEST(ResList, FindUsDefByUrlGivesTheFirstMatch)
{
    ResList list;
    for (const char* url : { "http://a/", "http://b/", "http://b/" })
        list.items.add()->us_url.assign(url);
    // Neither search yields 7, so the checks show that index is written both on a match and, as
    // -1, on a miss.
    int index = 7;
    EXPECT_TRUE(findUsDefByUrl(list, "http://b/", index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(findUsDefByUrl(list, "http://c/", index));
    EXPECT_EQ(index, -1);
}

} // namespace
