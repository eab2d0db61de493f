/*
 * Follows extension records through the manager: taken from page elements or server messages, kept
 * by code, offered to the hosts their domain list allows, and saved to disk. The helpers build
 * page records apart from the manager: check hashes, pageRecord scrambles, record joins the
 * fields. Tests read results back with lookupValue or extValueForHost; those about files use
 * letSaveRun to let the delayed save happen and makeManager to load again.
 */
#include "net/codec/M9Codec.h"
#include "tests/net/params/PageBusinessTestSupport.h"
#include <QFile>

namespace {
using namespace paramstest;
using PageBusinessTest = PageBusinessFixture;

// The page's host goes into the check and becomes the record's name, so a record must be built and
// added with the same one.
const char* const kPageHost = "pages.example.org";

// The check of the deployment's hash ([PageBusiness] of the defaults),
// written out here on its own.
QString check(const QString& code, const QString& name)
{
    // FNV-1a in 32 bits: XOR comes before the multiplication, which wraps around. Only the low
    // byte of each character counts.
    uint32_t h = 0x811c9dc5;
    for (QChar c : code + name + QStringLiteral("vqf-ext")) {
        h ^= uint32_t(c.unicode() & 0xff);
        h *= 0x01000193u;
    }
    // Written as a signed number, so a hash with its top bit set carries a minus sign, as in
    // -1883276331.
    return QString::number(int32_t(h));
}

// A record as an own page element carries it: XOR the 4-byte key, Base64.
QString pageRecord(const QString& text)
{
    const QByteArray key = QByteArray::fromHex("5e1ac093");
    QByteArray bytes = text.toLatin1();
    for (int i = 0; i < bytes.size(); ++i)
        bytes[i] = char(bytes[i] ^ key[i % 4]);
    return QString::fromLatin1(bytes.toBase64());
}

// Another name gives a check that does not fit a record added for kPageHost.
QString record(const char* code, const char* val, const QString& doms, const QString& name = QLatin1String(kPageHost))
{
    const QString c = QString::fromLatin1(code);
    // All four values go into one arg call, so a %1 inside a value is not taken as a placeholder.
    // doms comes last, which leaves a ; after chk; a record without it is refused.
    return pageRecord(QStringLiteral("code=%1;val=%2;chk=%3;doms=%4").arg(c, QString::fromLatin1(val), check(c, name), doms));
}

TEST_F(PageBusinessTest, TheKnownCheckValue)
{
    // Pins the helper to a fixed number, so that an error in it shows here and not only as
    // refusals elsewhere.
    EXPECT_EQ(check(QStringLiteral("ab"), QLatin1String(kPageHost)), QStringLiteral("-1883276331"));
}

TEST_F(PageBusinessTest, PageRecordsAreCheckedAndStoredUnderTheirCode)
{
    engine([this] {
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "1", "*")));
        const VqExtParam r = m_manager->extParams().value(QStringLiteral("ab"));
        EXPECT_EQ(r.name, QLatin1String(kPageHost));
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("ab")), QStringLiteral("1"));
        EXPECT_EQ(m_manager->extValueForHost(QStringLiteral("anything.example"), QStringLiteral("ab")), QStringLiteral("1"));
        EXPECT_TRUE(m_manager->lookupValue(QStringLiteral("zz")).isNull());
        // Keys in any case and order.
        EXPECT_TRUE(m_manager->addRecord(QLatin1String(kPageHost),
            pageRecord(QStringLiteral("VAL=2;Code=cd;Chk=%1;DOMS=*").arg(check(QStringLiteral("cd"), QLatin1String(kPageHost))))));
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("cd")), QStringLiteral("2"));
    });
}

TEST_F(PageBusinessTest, RefusedRecords)
{
    // "n,d" and "s" are refused although neither is a whole code: both occur inside text such as
    // "sn,dn".
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        { "built-in sn", record("sn", "1", "*") },
        { "built-in dn", record("dn", "1", "*") },
        { "text of the built-in list", record("n,d", "1", "*") },
        { "one letter of it", record("s", "1", "*") },
        { "wrong check", pageRecord(QStringLiteral("code=ab;val=1;chk=12345;doms=*")) },
        { "check of another host", record("ab", "1", "*", QStringLiteral("other.org")) },
        { "no doms", pageRecord(QStringLiteral("code=ab;val=1;chk=%1;").arg(check(QStringLiteral("ab"), QLatin1String(kPageHost)))) },
        { "no ; after chk", pageRecord(QStringLiteral("code=ab;val=1;doms=*;chk=%1").arg(check(QStringLiteral("ab"), QLatin1String(kPageHost)))) },
        { "not Base64", QStringLiteral("!!!not base64!!!") },
    };
    engine([&] {
        for (const auto& c : cases)
            EXPECT_FALSE(m_manager->addRecord(QLatin1String(kPageHost), c.text)) << c.what;
        // A refusal leaves nothing behind, not even a partly read record.
        EXPECT_TRUE(m_manager->extParams().isEmpty());
    });
}

TEST_F(PageBusinessTest, DomainListsOnALabelBoundary)
{
    // $VQ stands for the client's own hosts and * for every host. Ports are ignored on either
    // side, case does not count, empty entries are skipped, and an empty list offers the value to
    // nobody.
    const struct {
        const char* doms;
        const char* host;
        bool offered;
    } cases[] = {
        { "$VQ,example.com", "www.brisenda.net", true },
        { "$VQ,example.com", "brisenda.com", true },
        { "$VQ,example.com", "www.example.com", false },
        { "example.com:8080", "www.example.com", true },
        { "example.com", "www.example.com:80", true },
        { "example.com", "example.com", true },
        { "example.com", "badexample.com", false },
        { "EXAMPLE.com", "a.example.COM", true },
        { "$CD", "www.example.com", false },
        { "other.com,,*", "x.y", true },
        { "", "x.y", false },
    };
    engine([&] {
        for (const auto& c : cases) {
            // Each row stores the same code again, so its domain list replaces the one of the row
            // before.
            ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "v", QString::fromLatin1(c.doms))));
            EXPECT_EQ(!m_manager->extValueForHost(QString::fromLatin1(c.host), QStringLiteral("ab")).isNull(), c.offered)
                << c.doms << " " << c.host;
        }
        EXPECT_FALSE(m_manager->isOwnHost(QStringLiteral("notbrisenda.net")));
        EXPECT_TRUE(m_manager->isOwnHost(QStringLiteral("A.Brisenda.CN")));
    });
}

TEST_F(PageBusinessTest, TheExtensionFileIsScrambledAndWrittenASecondAfterTheLastRecord)
{
    engine([this] {
        // The second record replaces the first under the same code, so the file holds one line,
        // with val=2.
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "1", "*")));
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "2", "*")));
        const QString path = configDirectory() + QStringLiteral("vq_ext_info.dat");
        EXPECT_FALSE(QFile::exists(path));
        letSaveRun();

        // The line by the scrambler's description: each byte XOR the 8-byte
        // key, then the running XOR of the bytes XOR key bytes 0 and 1, "\n".
        const QByteArray key = QByteArray::fromHex("3a7f19c45be2086d");
        const QByteArray text = (QLatin1String(kPageHost) + QStringLiteral(",code=ab;val=2;chk=%1;doms=*").arg(check(QStringLiteral("ab"), QLatin1String(kPageHost)))).toLatin1();
        QByteArray expected;
        char running = 0;
        for (int i = 0; i < text.size(); ++i) {
            expected.append(char(text[i] ^ key[i % 8]));
            // The running XOR is over the plain bytes, not the scrambled ones. The key index
            // wraps, so byte 8 meets key byte 0 again.
            running = char(running ^ text[i]);
        }
        expected.append(char(running ^ key[0])).append(char(running ^ key[1])).append('\n');
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll().toHex(), expected.toHex());
    });
}

TEST_F(PageBusinessTest, RecordsSurviveARestartServerOnesToo)
{
    engine([this] {
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "1", "*")));
        // Server items carry no check, but the built-in code sn is refused here too. Values are
        // UTF-8: the bytes c3 a9 make one character.
        m_manager->addPubParamItems({ { "sv", "caf\xc3\xa9", "$VQ" }, { "sn", "x", "*" } });
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("sv")), QString::fromUtf8("caf\xc3\xa9"));
        EXPECT_TRUE(m_manager->lookupValue(QStringLiteral("sn")).isNull());
        letSaveRun();
        makeManager();
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("ab")), QStringLiteral("1"));
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("sv")), QString::fromUtf8("caf\xc3\xa9"));
        // The domain list comes back as written, with $VQ unexpanded.
        EXPECT_EQ(m_manager->extParams().value(QStringLiteral("sv")).doms, QStringLiteral("$VQ"));
    });
}

TEST_F(PageBusinessTest, APendingSaveIsNotLostWithTheManager)
{
    engine([this] {
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("ab", "1", "*")));
        // There is no letSaveRun before this: the old manager has to write its pending record
        // before the new one loads, or the lookup finds nothing.
        makeManager();
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("ab")), QStringLiteral("1"));
    });
}

TEST_F(PageBusinessTest, K2GoesToThePublicInformationAtOnce)
{
    engine([this] {
        ASSERT_TRUE(m_manager->addRecord(QLatin1String(kPageHost), record("k2", "77", "*")));
        QFile f(configDirectory() + QStringLiteral("brisenda_pubinfo.ini"));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("k2=77\n"));
        // The extension file still waits for its delayed save; only the k2 line was written at
        // once.
        EXPECT_TRUE(m_manager->savePending());
        f.close();
        // Later lines win; lines without "=" are skipped.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The split is at the first "=", so a=2=3 gives the value 2=3.
        f.write("a=1\nnoequals\na=2=3\n");
        f.close();
        makeManager();
        EXPECT_EQ(m_manager->pubInfo(QStringLiteral("a")), QStringLiteral("2=3"));
        EXPECT_TRUE(m_manager->pubInfo(QStringLiteral("noequals")).isEmpty());
    });
}

// The server's message reaches the manager through the template.
struct FakeBytes {
    QByteArray b;
    QByteArray toByteArray() const { return b; }
};
struct FakeItem {
    FakeBytes code, val, doms;
};
// The template compiles against these stand-alone types, so it needs no more of a message than
// items with size and get, whose code, val and doms offer toByteArray.
struct FakeItems {
    std::vector<FakeItem> v;
    int size() const { return int(v.size()); }
    const FakeItem& get(int i) const { return v[size_t(i)]; }
};
struct FakeMessage {
    FakeItems items;
};

TEST_F(PageBusinessTest, ServerMessagesThroughTheTemplate)
{
    engine([this] {
        FakeMessage m;
        m.items.v.push_back({ { "q1" }, { "v1" }, { "*" } });
        addPubParamMessage(*m_manager, m);
        EXPECT_EQ(m_manager->lookupValue(QStringLiteral("q1")), QStringLiteral("v1"));
    });
}

} // namespace
