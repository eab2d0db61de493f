/*
 * Ranks a link text by exact lookup in a fixed table, after cheap length checks that discard most
 * texts before any hashing. The table is built on first use and then shared by all calls.
 */
#include "features/preread/NextPageLabels.h"

#include <QByteArray>
#include <QHash>

namespace {

// Labels are kept as UTF-8 and compared byte by byte, so the literals must be compiled as UTF-8 or
// the non-ASCII ones would never match.
struct Label {
    const char* utf8;
    int rank;
};

// In the table's entry order.
const Label kLabels[] = {
    { ">", 80 }, { "[>]", 80 }, { ">>", 80 }, { "[>>]", 80 },
    { ">下", 20 }, { "[>下", 20 }, { "下一", 50 }, { ">>下", 20 },
    { "[>>下", 20 }, { "下页", 0 }, { "下图", 90 }, { "[下页]", 0 },
    { "[下图]", 90 }, { "\u203A\u203A", 80 }, { "下一页", 0 }, { ">>下页", 0 },
    { "[下一页]", 0 }, { "下一页>", 0 }, { "下章", 30 }, { "下一张", 10 },
    { "[下章]", 30 }, { "[下一张]", 10 }, { "下一张>", 10 }, { "下一章", 30 },
    { "下一页\u00BB", 0 }, { "[下一章]", 30 }, { "下回", 60 }, { "下一页 >", 0 },
    { "[下回]", 60 }, { "下一张\u00A0>", 10 }, { "下条", 70 }, { "下一页\u00A0\u00BB", 0 },
    { "[下条]", 70 }, { "下节", 40 }, { "下页|", 0 }, { "[下节]", 40 },
    { "[->下", 20 }, { "[->>下", 20 }, { ">>下页|", 0 },
};

const QHash<QByteArray, int>& labels()
{
    static const QHash<QByteArray, int> table = [] {
        QHash<QByteArray, int> t;
        for (const Label& label : kLabels)
            t.insert(QByteArray(label.utf8), label.rank);
        return t;
    }();
    return table;
}

// ASCII and the other white space of the engine's stripping; U+00A0 is not.
bool isStrippedSpace(QChar c)
{
    const ushort u = c.unicode();
    return u == ' ' || u == '\t' || u == '\n' || u == '\r' || u == '\f' || u == 0x0B;
}

} // namespace

std::optional<int> nextPageRank(const QString& text)
{
    if (text.size() > 10)
        return std::nullopt;
    int start = 0;
    int end = text.size();
    while (start < end && isStrippedSpace(text[start]))
        ++start;
    while (end > start && isStrippedSpace(text[end - 1]))
        --end;
    const int length = end - start;
    // The longest labels, such as "[下一页]", have five characters; a longer label added to the table
    // would never be found unless this limit grows too.
    if (length < 1 || length > 5)
        return std::nullopt;
    const QByteArray bytes = text.mid(start, length).toUtf8();
    // The longest label in bytes is "下一页" with U+00A0 and U+00BB: 9 + 2 + 2 = 13. Five Chinese
    // characters take 15 and stop here.
    if (bytes.size() > 13)
        return std::nullopt;
    // Inner spaces count, which is why "下一页>" and "下一页 >" are separate entries.
    const auto it = labels().constFind(bytes);
    if (it == labels().constEnd())
        return std::nullopt;
    return *it;
}
