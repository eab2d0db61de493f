#include "features/preread/NextPageLabels.h"

#include <gtest/gtest.h>

namespace {

struct RankCase {
    const char* text;
    int rank; // -1: none
};

TEST(NextPageLabelsTest, RanksLabelsAfterStrippingOrdinaryBlanks)
{
    const RankCase cases[] = {
        { "下一页", 0 },
        { "  下一页\t", 0 },
        { "下一页\u00A0\u00BB", 0 },     // the no-break space belongs to the label
        { "下一页  >", -1 },              // two blanks: no label
        { "下一页 >", 0 },
        { "   下一页     ", -1 },         // 11 characters before stripping
        { "\u00A0下一页", -1 },           // a no-break space is not stripped
        { "下一章", 30 },
        { ">", 80 },
        { "\u203A\u203A", 80 },
        { "下页|", 0 },
        { ">>下页|", 0 },
        { "[->>下", 20 },
        { "下一张\u00A0>", 10 },
        { "下一张 >", -1 },               // the table has a no-break space there
        { "", -1 },
        { "   ", -1 },
        { "next", -1 },
        { "下一页下一页", -1 },           // six characters
    };
    for (const RankCase& c : cases) {
        const std::optional<int> rank = nextPageRank(QString::fromUtf8(c.text));
        EXPECT_EQ(rank.value_or(-1), c.rank) << c.text;
    }
}

} // namespace
