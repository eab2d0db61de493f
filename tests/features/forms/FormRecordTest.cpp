/*
 * Checks how form records are named, written as text and kept on disk, without a page or an
 * engine. The first tests cover the pure functions that choose a site key and a form name and turn
 * a record into a line and back. The fixture tests pass such lines through FormFile, and read or
 * write the raw bytes beside it to see the format itself. A file is bound to a path, a site name
 * and a key, and all three have to match for its lines to come back.
 */
#include "features/forms/FormFile.h"
#include "features/forms/FormRecord.h"
#include "tests/support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sodium.h>

namespace {

TEST(FormRecordTest, SiteKeysAreTheExactHost)
{
    const struct {
        const char* address;
        // The host is lower-cased and its port dropped. For an ext address only the part after the
        // last slash counts, so "../../etc/passwd" gives "passwd" and cannot lead out of a folder.
        // An empty key stands for an address with no site of its own, such as localhost or a local
        // file.
        const char* key;
    } cases[] = {
        { "http://mail.example.com.cn/login", "mail.example.com.cn" },
        { "http://WWW.Example.COM/", "www.example.com" },
        { "http://10.0.0.1:8080/a", "10.0.0.1" },
        { "http://localhost/", "" },
        { "ext:lp:lp_navi", "lp_navi" },
        { "ext:lp:../../etc/passwd", "passwd" },
        { "ext:lp:", "" },
        { "file:///tmp/a.html", "" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formSiteKey(QUrl(QString::fromLatin1(c.address))), QString::fromLatin1(c.key)) << c.address;
}

TEST(FormRecordTest, FormNamesFallBackToTheAction)
{
    const struct {
        const char* name;
        const char* id;
        const char* action;
        // The name wins, then the id, then the last part of the action. The query is cut before
        // the last slash is looked for, otherwise "?from=x/y" would give "y". An action ending in
        // a slash has no last part and is used whole, and with nothing at all the name is the
        // single character 0x17.
        QString expected;
    } cases[] = {
        { "login", "f", "/a.php", QStringLiteral("login") },
        { "", "f", "/a.php", QStringLiteral("f") },
        { "", "", "/member/login.php?from=x/y", QStringLiteral("login.php") },
        { "", "", "http://h.test/member/", QStringLiteral("http://h.test/member/") },
        { "", "", "", QString(QChar(0x17)) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(formNameOf(QString::fromLatin1(c.name), QString::fromLatin1(c.id), QString::fromLatin1(c.action)), c.expected)
            << c.action;
    // The query is dropped, so the same form is recognised when only the parameters of its page
    // differ.
    EXPECT_EQ(formPageUrl(QUrl(QStringLiteral("http://h.test/p?x=1"))), QStringLiteral("http://h.test/p"));
}

TEST(FormRecordTest, RecordLinesHaveTheirSeparators)
{
    FormRecord record;
    record.pageUrl = QStringLiteral("http://h.test/p");
    record.formName = QStringLiteral("f");
    record.fields = { { QStringLiteral("user"), QStringLiteral("u") }, { QStringLiteral("pass"), QStringLiteral("x") } };
    // The mark 0x11 ends the page address, 0x12 precedes each field and 0x13 parts name from
    // value. The fields come out sorted by name, so pass precedes user although it was added
    // second. The literals are split because a hex escape would swallow a following "f".
    EXPECT_EQ(record.recordLine().toUtf8(), QByteArray("http://h.test/p\x11" "f\x12" "pass\x13x\x12user\x13u"));

    // The field b has no value, and the doubled 0x12 after it makes an empty piece. Neither
    // becomes a field, and c after them is still read.
    const FormRecord parsed = FormRecord::parse(QString::fromUtf8("http://h.test/p\x11" "f\x12" "a\x13" "1\x12" "b\x13\x12\x12" "c\x13" "3"));
    EXPECT_EQ(parsed.formName, QStringLiteral("f"));
    EXPECT_EQ(parsed.fields, (QMap<QString, QString> { { "a", "1" }, { "c", "3" } })) << "an empty value is not kept";
    EXPECT_TRUE(FormRecord::parse(QStringLiteral("no marks")).fields.isEmpty());
}

class FormFileTest : public ::testing::Test {
protected:
    // 32 bytes is the key length the sodium cipher used below requires.
    void SetUp() override { key = QByteArray(32, '\x5a'); }
    QString path() const { return QString::fromStdString(dir.path()) + QStringLiteral("/h.test.form"); }
    void writeRaw(const QByteArray& bytes)
    {
        // The file is closed when the helper returns, so the bytes are on disk for the next
        // reader.
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readRaw() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    testsupport::TempDir dir;
    QByteArray key;
};

TEST_F(FormFileTest, SealedFilesOpenOnlyWithTheirKeyAndSite)
{
    const FormFile file(path(), QStringLiteral("h.test"), key);
    const QString line = QString::fromUtf8("http://h.test/\x11" "f\x12" "pass\x13secret-word");
    ASSERT_TRUE(file.write({ line }));
    const QByteArray bytes = readRaw();
    EXPECT_TRUE(bytes.startsWith("BFF1"));
    // Mark 4, nonce 24, text with its newline, tag 16. The line has 33 bytes, so the file has 4 +
    // 24 + 34 + 16 = 78.
    EXPECT_EQ(bytes.size(), 4 + 24 + (line.toUtf8().size() + 1) + 16);
    EXPECT_FALSE(bytes.contains("secret-word"));
    EXPECT_EQ(QFileInfo(path()).permissions() & (QFile::ReadGroup | QFile::ReadOther), 0);

    // Opened by hand: the nonce after the mark, the site as associated data.
    QByteArray plain(bytes.size() - 28 - 16, '\0');
    unsigned long long length = 0;
    // The result is 1 when the library was already initialised, which is no failure; only a
    // negative value is.
    ASSERT_EQ(sodium_init() >= 0, true);
    // The sealed text starts at 28, after the mark and the nonce that begins at 4. The 6 is the
    // length of "h.test", and the call gives 0 only if the tag fits text, site, nonce and key
    // together.
    ASSERT_EQ(crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
                  reinterpret_cast<const unsigned char*>(bytes.constData() + 28), bytes.size() - 28,
                  reinterpret_cast<const unsigned char*>("h.test"), 6, reinterpret_cast<const unsigned char*>(bytes.constData() + 4),
                  reinterpret_cast<const unsigned char*>(key.constData())),
        0);
    EXPECT_EQ(plain, line.toUtf8() + '\n');

    EXPECT_EQ(file.read().lines, QStringList { line });
    EXPECT_FALSE(file.read().needsRewrite);
    EXPECT_TRUE(FormFile(path(), QStringLiteral("other.test"), key).read().lines.isEmpty()) << "another site's key data";
    EXPECT_TRUE(FormFile(path(), QStringLiteral("h.test"), QByteArray(32, '\x01')).read().lines.isEmpty());

    QByteArray tampered = bytes;
    // The last 16 bytes are the tag, so 20 from the end is inside the sealed text. Flipping one
    // bit there makes the whole file unreadable, not just one line.
    tampered[tampered.size() - 20] = char(tampered[tampered.size() - 20] ^ 1);
    writeRaw(tampered);
    EXPECT_TRUE(file.read().lines.isEmpty()) << "a changed byte gives nothing";
    EXPECT_FALSE(FormFile(path(), QStringLiteral("h.test"), QByteArray()).write({ line })) << "never written without a key";
}

TEST_F(FormFileTest, PlainFilesAreReadOnceAndMarkedForSealing)
{
    // "u\x11" "f\x12" "k\x13" "v\n" with each code unit XORed by "ab" repeated.
    const QByteArray plain("\x14\x73\x07\x70\x0a\x71\x17\x68", 8);
    writeRaw(plain);
    // The file has no mark, so it is read by XOR with the site name and the key plays no part. The
    // flag tells the caller to write the lines back sealed.
    const FormFile::Read read = FormFile(path(), QStringLiteral("ab"), key).read();
    EXPECT_EQ(read.lines, QStringList { QString::fromUtf8("u\x11" "f\x12" "k\x13" "v") });
    EXPECT_TRUE(read.needsRewrite);
}

TEST_F(FormFileTest, AnOversizedFileKeepsItsNewestLinesUnderTheLimit)
{
    QStringList lines;
    // Each line has 63 bytes and a newline, so the whole comes to 2000 * 64 = 128000 bytes. The
    // number in the address makes every line different.
    for (int i = 0; i < 2000; ++i)
        lines << QStringLiteral("http://h.test/%1\x11" "f\x12" "k\x13").arg(i, 4, 10, QLatin1Char('0')) + QString(40, QLatin1Char('v'));
    // XOR undoes itself, so the function that reads the plain form also produces it from clear
    // text.
    const QByteArray big = FormFile::unscramble((lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), QStringLiteral("h.test")).toUtf8();
    ASSERT_GE(big.size(), FormFile::kSizeLimit);
    writeRaw(big);
    const FormFile file(path(), QStringLiteral("h.test"), key);
    const FormFile::Read read = file.read();
    // Reading gives every line however large the file is; the limit is applied on writing.
    ASSERT_EQ(read.lines.size(), lines.size());
    EXPECT_TRUE(read.needsRewrite);
    ASSERT_TRUE(file.write(read.lines));
    EXPECT_LT(readRaw().size(), FormFile::kSizeLimit);
    const QStringList kept = file.read().lines;
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_LT(kept.size(), lines.size());
    // Lines are ordered newest first, so the first one has to survive the shortening.
    EXPECT_EQ(kept.first(), lines.first()) << "the newest line stays";
}

} // namespace
