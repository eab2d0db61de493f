/*
 * Checks data: addresses at two levels: DataUrl::parse() alone, then the events a DataTransaction
 * gives its observer for the same kinds of address. Text that is not base64 comes out as UTF-16LE
 * bytes, while base64 bodies keep their decoded bytes. A broken base64 body still counts as a
 * valid address with an empty body; a missing comma makes the address invalid and the load fail.
 */
#include "net/transaction/DataTransaction.h"
#include "net/transaction/DataUrl.h"
#include "tests/net/transaction/TransactionTestSupport.h"
#include <gtest/gtest.h>

namespace {

struct DataCase {
    const char* url;
    bool valid;
    const char* mimeType;
    const char* encoding;
    QByteArray body;
};

// Widens ASCII by putting a zero byte after each character, low byte first: "hi" gives 68 00 69
// 00. Characters beyond ASCII would need a real conversion.
QByteArray utf16le(const char* ascii)
{
    QByteArray out;
    for (const char* p = ascii; *p; ++p) {
        out.append(*p);
        out.append('\0');
    }
    return out;
}

TEST(DataUrl, ParsesMediaTypeEncodingAndBody)
{
    const DataCase cases[] = {
        { "data:,hello", true, "text/plain", "UTF-16", utf16le("hello") },
        { "data:text/html;BASE64,PGI+aGk8L2I+", true, "text/html", "", "<b>hi</b>" },
        { "data:text/html;charset=utf-8;Base64,aGk=", true, "text/html", "utf-8", "hi" },
        { "data:text/html;base64,aGk*", true, "text/html", "", "" },     // invalid character
        { "data:text/plain;base64,a", true, "text/plain", "", "" },      // one left over
        { "data:text/plain;base64,aG=k", true, "text/plain", "", "" },   // letter after pad
        { "data:text/plain;base64,aG%20k%3D", true, "text/plain", "", "hi" }, // escaped space ignored
        { "data:TEXT/Plain,a%20b", true, "text/plain", "UTF-16", utf16le("a b") },
        { "data:text/html", false, "", "", "" },                          // no comma
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        const DataUrl d = DataUrl::parse(QString::fromLatin1(c.url));
        EXPECT_EQ(d.valid, c.valid);
        // For an invalid address only the flag is checked; the empty strings in its row are not
        // compared.
        if (!c.valid)
            continue;
        EXPECT_EQ(d.mimeType, QString::fromLatin1(c.mimeType));
        EXPECT_EQ(d.textEncoding, QString::fromLatin1(c.encoding));
        EXPECT_EQ(d.body, c.body);
    }
}

TEST(DataUrl, CharsetDecodesEscapedBytes)
{
    // "中" in GBK is D6 D0; as UTF-16LE 2D 4E.
    const DataUrl d = DataUrl::parse(QStringLiteral("data:text/plain;charset=gbk,%D6%D0"));
    EXPECT_EQ(d.body, QByteArray("\x2d\x4e", 2));
}

struct DataEventsCase {
    const char* url;
    QStringList events;
};

TEST(DataTransaction, EventsPerForm)
{
    // The two numbers after "data" are 10 for "hello", five characters of two bytes, and 9 for
    // "<b>hi</b>". A double space in a response line is an empty encoding. Undecodable base64
    // finishes without a data event, whereas the address without a comma gives an empty one and
    // then fails.
    const DataEventsCase cases[] = {
        { "data:,hello", { "response text/plain UTF-16 0", "data 10 10", "finish" } },
        { "data:text/html;BASE64,PGI+aGk8L2I+", { "response text/html  0", "data 9 9", "finish" } },
        { "data:text/html;base64,aGk*", { "response text/html  0", "finish" } },
        { "data:text/html", { "response text/html gb2312 0", "data 0 0", "fail null" } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        transtest::onEngineThread([&] {
            transtest::RecordingObserver observer;
            auto* t = new DataTransaction(ResourceRequest(QUrl(QString::fromLatin1(c.url))), &observer);
            EXPECT_EQ(t->start(), 0);
            EXPECT_TRUE(observer.events.isEmpty()); // never from inside start
            // Failing loads must set ended as well, or the last case would not get past this
            // check.
            EXPECT_TRUE(transtest::serveUntil([&] { return observer.ended; }));
            // Released while the observer, a local of this turn, is still alive.
            t->release();
            EXPECT_EQ(observer.events, c.events);
        });
    }
}

} // namespace
