/*
 * Checks the cookie files byte for byte and what the store makes of good, damaged and foreign
 * ones. The helpers build the expected bytes from the format itself, so an error shared by the
 * program's writer and reader cannot hide. A typical test sets cookies, saves, calls
 * forgetEverything to drop the state in memory and then asks for the header, which makes the store
 * read the file. That order matters, since a lookup before the drop would be answered from memory.
 */
#include "net/cookie/CookieRW.h"
#include "tests/net/cookie/CookieTestSupport.h"

namespace {
using namespace cookietest;
using CookieFilesTest = CookieFixture;

// The file format written out from its tables, independently of Pickle.
QByteArray le32(uint32_t v)
{
    QByteArray b;
    // Lowest byte first: 0x12345678 becomes 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        b.append(char((v >> (8 * i)) & 0xff));
    return b;
}
QByteArray le64(int64_t v)
{
    // The low half comes first. Going through uint64_t keeps the sign bit of a negative value from
    // spreading in the shift.
    return le32(uint32_t(uint64_t(v) & 0xffffffff)) + le32(uint32_t(uint64_t(v) >> 32));
}
QByteArray field(const QByteArray& latin1)
{
    // The length counts the text without its padding: "a" becomes 01 00 00 00 61 00 00 00. The
    // padding depends on the total size, which works because the length itself takes four bytes.
    QByteArray b = le32(uint32_t(latin1.size())) + latin1;
    while (b.size() % 4)
        b.append('\0');
    return b;
}
QByteArray record(const QByteArray& payload)
{
    // The size does not include its own four bytes.
    return le32(uint32_t(payload.size())) + payload;
}
QByteArray cookieRecord(const char* name, const QByteArray& value, const char* domain, const char* path, bool secure, bool httpOnly, int64_t expiry)
{
    return record(field(name) + field(value) + field(domain) + field(path) + le32(secure) + le32(httpOnly) + le64(expiry));
}
// The header has the layout of a record: a size of 4, then four tag bytes.
const QByteArray kHeader = QByteArray::fromHex("04000000" "636f6b00");

TEST_F(CookieFilesTest, ThreePersistentCookiesByteForByte)
{
    engine([this] {
        ASSERT_TRUE(set("https://www.example.com/", "a=1; max-age=86400"));
        ASSERT_TRUE(set("https://www.example.com/", "bb=two; path=/p; secure; max-age=7200"));
        ASSERT_TRUE(set("https://www.example.com/", "ccc=3; HttpOnly; expires=Thu, 01 Jan 2037 00:00:00 GMT"));
        // Session and short-lived cookies stay out of the file.
        ASSERT_TRUE(set("https://www.example.com/", "session=1"));
        // A lifetime of 1000 seconds is the longest that still counts as short-lived.
        ASSERT_TRUE(set("https://www.example.com/", "short=1; max-age=1000"));
        // The flush only starts the save, so the file may be compared only after savePending has
        // turned false.
        CookieStore::instance().flushIfDirty();
        EXPECT_TRUE(CookieStore::instance().rw().savePending());
        ASSERT_TRUE(transtest::serveUntil([] { return !CookieStore::instance().rw().savePending(); }));

        // The first two expiries are the clock plus max-age. The third, 2114380800, is the given
        // date in seconds since 1970.
        const QByteArray expected = kHeader
            + cookieRecord("a", "1", ".www.example.com", "/", false, false, kNow + 86400)
            + cookieRecord("bb", "two", ".www.example.com", "/p", true, false, kNow + 7200)
            + cookieRecord("ccc", "3", ".www.example.com", "/", false, true, 2114380800);
        EXPECT_EQ(readBytes(cookieFile(QStringLiteral(".www.example.com"))).toHex(), expected.toHex());

        forgetEverything();
        EXPECT_EQ(header("https://www.example.com/p"), QStringLiteral("a=1; bb=two; ccc=3"));
        // The second argument asks as a script would, which leaves out the HttpOnly cookie.
        EXPECT_EQ(header("https://www.example.com/p", true), QStringLiteral("a=1; bb=two"));
    });
}

TEST_F(CookieFilesTest, WideCharactersBecomeQuestionMarksAndHugeRecordsAreLeftOut)
{
    engine([this] {
        // The accented letter is U+00E9 and fits into the single byte E9. The euro sign, U+20AC,
        // has no Latin-1 byte and is written as a question mark.
        ASSERT_TRUE(set("http://www.example.com/", QString::fromUtf8("w=caf\xc3\xa9\xe2\x82\xac; max-age=86400")));
        // The padded value alone takes 4 + 4092 bytes, so with the other fields the record passes
        // 4 KiB. It is left out without stopping the save of its neighbour.
        ASSERT_TRUE(set("http://www.example.com/", QStringLiteral("huge=") + QString(4090, QLatin1Char('x')) + QStringLiteral("; max-age=86400")));
        CookieStore::instance().rw().saveAll();
        const QByteArray expected = kHeader + cookieRecord("w", "caf\xe9?", ".www.example.com", "/", false, false, kNow + 86400);
        EXPECT_EQ(readBytes(cookieFile(QStringLiteral(".www.example.com"))).toHex(), expected.toHex());
        forgetEverything();
        // The replacement is final: after a reload the question mark is part of the value.
        EXPECT_EQ(header("http://www.example.com/"), QString::fromUtf8("w=caf\xc3\xa9?"));
    });
}

TEST_F(CookieFilesTest, DamagedFiles)
{
    const QByteArray good = kHeader + cookieRecord("a", "1", ".www.example.com", "/", false, false, kNow + 86400);
    // A wrong tag or a field that overruns its record gets the file deleted. A file that is cut
    // short or announces a record over the size limit yields no cookies either but stays on disk.
    const struct {
        const char* what;
        QByteArray bytes;
        bool kept;
    } cases[] = {
        { "wrong tag", QByteArray::fromHex("04000000" "636f6c00") + good.mid(8), false },
        { "cut inside a record", good.left(good.size() - 3), true },
        { "cut inside the header", good.left(6), true },
        { "record over 4 KiB", kHeader + le32(5000) + QByteArray(5000, '\0'), true },
        { "field longer than its record", kHeader + record(le32(400) + QByteArray(8, 'a')), false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        engine([&] {
            // Dropping the store comes before writing the file, because its release saves and the
            // lookup below must find nothing in memory.
            forgetEverything();
            const QString path = cookieFile(QStringLiteral(".www.example.com"));
            writeBytes(path, c.bytes);
            EXPECT_EQ(header("http://www.example.com/"), QString());
            EXPECT_EQ(QFile::exists(path), c.kept);
        });
    }
}

TEST_F(CookieFilesTest, CookiesThatExpiredMeanwhileAreDroppedAtRead)
{
    engine([this] {
        // Only the expiry counts at read: 100 seconds is too short to be saved by this store, yet
        // the cookie is accepted from the file.
        writeBytes(cookieFile(QStringLiteral(".www.example.com")), kHeader
            + cookieRecord("old", "1", ".www.example.com", "/", false, false, kNow - 10)
            + cookieRecord("new", "2", ".www.example.com", "/", false, false, kNow + 100));
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("new=2"));
    });
}

TEST_F(CookieFilesTest, AFileSpeaksOnlyForItsOwnDomain)
{
    engine([this] {
        writeBytes(cookieFile(QStringLiteral(".www.example.com")), kHeader
            + cookieRecord("own", "1", ".www.example.com", "/", false, false, kNow + 5000)
            + cookieRecord("planted", "2", ".bank.example.org", "/", false, false, kNow + 5000));
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("own=1"));
        // The foreign record must not even reach the cache, where a request to its own domain
        // would find it.
        EXPECT_EQ(CookieCache::instance().domain(QStringLiteral(".bank.example.org")), nullptr);
    });
}

TEST_F(CookieFilesTest, ARestartKeepsOnlyPersistentCookies)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "keep=1; max-age=86400"));
        ASSERT_TRUE(set("http://www.example.com/", "session=2"));
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("keep=1; session=2"));
        forgetEverything(); // the store's release saves
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("keep=1"));
    });
}

TEST_F(CookieFilesTest, StoringIntoAnUnreadDomainKeepsItsStoredCookies)
{
    engine([] {
        ASSERT_TRUE(set("http://www.example.com/", "first=1; max-age=86400"));
        forgetEverything();
        // No lookup before this: the file is read first.
        ASSERT_TRUE(set("http://www.example.com/", "second=2; max-age=86400"));
        forgetEverything();
        EXPECT_EQ(header("http://www.example.com/"), QStringLiteral("first=1; second=2"));
    });
}

TEST_F(CookieFilesTest, ADomainWithNothingLeftToKeepLosesItsFile)
{
    engine([this] {
        ASSERT_TRUE(set("http://www.example.com/", "a=1; max-age=86400"));
        CookieStore::instance().rw().saveAll();
        const QString path = cookieFile(QStringLiteral(".www.example.com"));
        ASSERT_TRUE(QFile::exists(path));
        // The same name with discard replaces the saved cookie, so the domain has nothing left to
        // write and the save must remove the old file.
        ASSERT_TRUE(set("http://www.example.com/", "a=1; max-age=86400; discard=1"));
        CookieStore::instance().rw().saveAll();
        EXPECT_FALSE(QFile::exists(path));
        forgetEverything();
        EXPECT_EQ(header("http://www.example.com/"), QString());
    });
}

} // namespace
