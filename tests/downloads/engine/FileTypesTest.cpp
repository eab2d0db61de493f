/*
 * Checks how downloads get their type numbers, file names, sizes and request addresses from untidy
 * text. Most tests run a table of inputs and expected results through one function and print the
 * input with a failed check, so a new case is usually just a new row. They use plain string
 * functions and share no state between tests. The UrlInfo test is the exception: it changes one
 * object step by step, so the order of its calls matters.
 */
#include "downloads/engine/DownloadFileTypes.h"
#include "downloads/engine/UrlInfo.h"

#include <gtest/gtest.h>

namespace {

// The text may be a file name or a MIME text, since both go through the same lookup. It doubles as
// the failure message.
struct TypeCase {
    const char* text;
    int type;
};

TEST(DownloadFileTypes, NamesAndMimeTextsGiveTheirTypeNumbers)
{
    // Upper-case extensions count, and MIME texts match even with extra characters behind them, as
    // in "image/pngphoto". Type 0 is the result when nothing matches, including for empty text.
    const TypeCase cases[] = {
        { "setup.SISX", 1 },
        { "archive.tar.gz", 9 },
        { "movie.AMR", 12 },
        { "page.aspx", 14 },
        { "contexts", 14 },              // "text" found inside the name
        { "application/octet-streamcontexts", 14 },
        { "image/pngphoto", 10 },
        { "application/vnd.android.package-archivex", 6 },
        { "tool.jar", 5 },
        { "film.torrent", 16 },
        { "clip.vqs", 17 },
        { "a.upp", 0 },
        { "", 0 },
        { "README", 0 },
    };
    for (const TypeCase& c : cases)
        EXPECT_EQ(fileTypeForName(QString::fromUtf8(c.text)), c.type) << c.text;
}

TEST(DownloadFileTypes, NameFromPathIsCutAtTheQuery)
{
    EXPECT_EQ(fileNameFromPath(QStringLiteral("/download.php?id=3"), QString()), QStringLiteral("download.php"));
    // The three escaped bytes E4 B8 AD are one UTF-8 character, so decoding has to join the bytes
    // before making text of them.
    EXPECT_EQ(fileNameFromPath(QStringLiteral("/a/b/%E4%B8%AD.txt"), QString()), QString::fromUtf8("中.txt"));
    EXPECT_EQ(fileNameFromPath(QString(), QString()), QString());
}

struct DispositionCase {
    const char* value;
    const char* name;
};

TEST(DownloadFileTypes, DispositionNames)
{
    // The parameter name is matched in lower case only, so "FileName=" yields no name. Spaces
    // around the equals sign and the value are dropped. In the encoded-word rows the second "="
    // belongs to the value, so the value begins right after the first one.
    const DispositionCase cases[] = {
        { "attachment; filename=\"a b.zip\"", "a b.zip" },
        { "attachment; FileName=x.zip", "" },
        { "attachment; filename = plain.bin ", "plain.bin" },
        { "attachment", "" },
        // "中文.txt" as a Base64 encoded word.
        { "attachment; filename==?UTF-8?B?5Lit5paHLnR4dA==?=", "中文.txt" },
        // Not Base64: the word is kept.
        { "attachment; filename==?UTF-8?B?#bad#?=", "=?UTF-8?B?#bad#?=" },
    };
    for (const DispositionCase& c : cases)
        EXPECT_EQ(fileNameFromDisposition(QString::fromUtf8(c.value), QString(), false), QString::fromUtf8(c.name)) << c.value;
    // Percent-decoding first.
    EXPECT_EQ(fileNameFromDisposition(QStringLiteral("attachment; filename=r%C3%A9sum%C3%A9.pdf"), QString(), true),
        QString::fromUtf8("résumé.pdf"));
}

TEST(DownloadFileTypes, SizeFromQuery)
{
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f?FileSize=1024&x=1")), 1024u);
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f?file_size=77")), 77u);
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f?filesize=abc")), 0u);
    // A negative size gives 0 instead of wrapping to a huge unsigned number.
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f?filesize=-5")), 0u);
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f")), 0u);
    // 6000000000 is above 4294967295, the largest 32-bit value, so the size must stay 64 bits wide
    // all the way.
    EXPECT_EQ(fileSizeFromQuery(QStringLiteral("http://h/f?filesize=6000000000")), 6000000000u);
}

TEST(DownloadFileTypes, UnsafeNamesAreRefused)
{
    // With refuseSeparators set, a name holding a separator is refused whole; otherwise only the
    // part after the last slash or backslash is kept. Refusal shows as an empty name, and
    // QString() compares equal to any empty string, so null and empty are not told apart here.
    const struct {
        QString name;
        bool refuseSeparators;
        QString safe;
    } cases[] = {
        { QStringLiteral("../../x"), true, QString() },
        { QStringLiteral("../../x"), false, QStringLiteral("x") },
        { QStringLiteral("a\\b.zip"), false, QStringLiteral("b.zip") },
        { QStringLiteral(".."), false, QString() },
        { QStringLiteral("."), false, QString() },
        { QStringLiteral("a\r\nb"), false, QString() },
        { QString(QChar(0xFFFF)) + QStringLiteral("x"), false, QString() },
        { QStringLiteral("ok name.pdf"), true, QStringLiteral("ok name.pdf") },
    };
    for (const auto& c : cases)
        EXPECT_EQ(safeDownloadName(c.name, c.refuseSeparators), c.safe) << qPrintable(c.name);

    // Disposition names: unsafe before or after percent-decoding; a value that
    // is not all bytes is not cut to 8 bits by decoding.
    const struct {
        QString value;
        QString name;
    } dispositions[] = {
        { QStringLiteral("attachment; filename=a%2Fb"), QString() },
        { QStringLiteral("attachment; filename=x") + QChar(0xFFFF), QString() },
        { QStringLiteral("attachment; filename=%2E%2E"), QString() },
        { QString::fromUtf8("attachment; filename=中文 100%.txt"), QString::fromUtf8("中文 100%.txt") },
        { QStringLiteral("attachment; filename=a%20b.zip"), QStringLiteral("a b.zip") },
    };
    // "a%2Fb" and "%2E%2E" look harmless until decoded to "a/b" and "..", so the check has to
    // cover the decoded text. The "%" in "100%.txt" has no hex digits after it and stays.
    for (const auto& d : dispositions)
        EXPECT_EQ(safeDispositionName(d.value, QString(), true), d.name) << qPrintable(d.value);
}

// Names keep no bidirectional controls (which make "\u202Efdp.exe" read
// "exe.pdf") and fit the 255 UTF-8 bytes of a file name, extension kept.
TEST(DownloadFileTypes, NamesLoseBidiControlsAndFitAFileName)
{
    // Here pdf is U+202C, the character that ends an embedding or override, not a file extension.
    const QString rlo(QChar(0x202E)), lre(QChar(0x202A)), pdf(QChar(0x202C)), lri(QChar(0x2066)), pdi(QChar(0x2069));
    const QString lrm(QChar(0x200E)); // a mark, not a control: kept
    const QString e = QString::fromUtf8("\xc3\xa9");          // 2 bytes
    const QString face = QString::fromUtf8("\xf0\x9f\x98\x80"); // 4 bytes, two code units
    // The limit counts bytes: 125 two-byte letters plus ".txt" make 254, and one more would make
    // 256. Four-byte characters are dropped whole, so 62 of them plus ".png" stop at 252. Only the
    // last suffix survives, ".gz" of ".tar.gz", and a suffix too long to fit is cut like ordinary
    // text. Controls go before the other checks, so a control followed by ".." is still refused
    // and 255 letters behind a control stay uncut.
    const struct {
        QString name;
        QString safe;
    } cases[] = {
        { rlo + QStringLiteral("fdp.exe"), QStringLiteral("fdp.exe") },
        { QStringLiteral("report") + lre + QStringLiteral("x") + pdf + lri + QStringLiteral("y") + pdi + QStringLiteral(".txt"),
            QStringLiteral("reportxy.txt") },
        { QStringLiteral("a") + lrm + QStringLiteral(".txt"), QStringLiteral("a") + lrm + QStringLiteral(".txt") },
        { rlo + lri, QString() },
        { rlo + QStringLiteral(".."), QString() },
        { QString(251, QLatin1Char('a')) + QStringLiteral(".pdf"), QString(251, QLatin1Char('a')) + QStringLiteral(".pdf") },
        { QString(252, QLatin1Char('a')) + QStringLiteral(".pdf"), QString(251, QLatin1Char('a')) + QStringLiteral(".pdf") },
        { QString(300, QLatin1Char('b')) + QStringLiteral(".tar.gz"), QString(252, QLatin1Char('b')) + QStringLiteral(".gz") },
        { QString(300, QLatin1Char('c')), QString(255, QLatin1Char('c')) },
        { e.repeated(200) + QStringLiteral(".txt"), e.repeated(125) + QStringLiteral(".txt") },
        { face.repeated(70) + QStringLiteral(".png"), face.repeated(62) + QStringLiteral(".png") },
        { QStringLiteral("x.") + QString(300, QLatin1Char('d')), QStringLiteral("x.") + QString(253, QLatin1Char('d')) },
        { rlo + QString(255, QLatin1Char('f')), QString(255, QLatin1Char('f')) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.left(40).toStdString());
        const QString safe = safeDownloadName(c.name);
        EXPECT_EQ(safe, c.safe);
        // Measured in UTF-8, because QString::size() counts UTF-16 units and would pass names that
        // are too long in bytes.
        EXPECT_LE(safe.toUtf8().size(), 255);
    }

    // A number for a name in use stays inside the limit, before the extension.
    const QString full = QString(251, QLatin1Char('a')) + QStringLiteral(".pdf");
    // 247 letters, 4 bytes of number and 4 of extension make exactly 255, so the stem gives up
    // four letters.
    EXPECT_EQ(fitDownloadName(full, QStringLiteral("(12)")), QString(247, QLatin1Char('a')) + QStringLiteral("(12).pdf"));
    EXPECT_EQ(fitDownloadName(QStringLiteral("plain"), QStringLiteral("(1)")), QStringLiteral("plain(1)"));
    // A leading dot counts as the start of the extension, which puts the number in front.
    EXPECT_EQ(fitDownloadName(QStringLiteral(".profile"), QStringLiteral("(1)")), QStringLiteral("(1).profile"));
}

TEST(UrlInfo, SplitsHostPortPathAndName)
{
    UrlInfo info(QStringLiteral("http://example.com:8080/dir/my file.zip?x=1 2"), QString());
    info.parse();
    EXPECT_EQ(info.m_hostUrl, QStringLiteral("example.com"));
    EXPECT_EQ(info.m_port, 8080u);
    // The path keeps its query, while the file name below stops at the question mark.
    EXPECT_EQ(info.m_path, QStringLiteral("/dir/my file.zip?x=1 2"));
    EXPECT_EQ(info.m_fileName, QStringLiteral("my file.zip"));
    // The space in the path is escaped, but the one in the query is left as it is.
    EXPECT_EQ(downloadRequestUrl(info.effectiveUrl()), QStringLiteral("http://example.com:8080/dir/my%20file.zip?x=1 2"));

    // The scheme is recognised in upper case and supplies the port; a missing path becomes "/".
    UrlInfo secure(QStringLiteral("HTTPS://h"), QString());
    secure.parse();
    EXPECT_EQ(secure.m_port, 443u);
    EXPECT_EQ(secure.m_path, QStringLiteral("/"));
    EXPECT_EQ(secure.m_fileName, QString());
    // The parsed fields follow the temporary address without another parse() call here.
    secure.setTempUrl(QStringLiteral("http://other/f.bin"));
    EXPECT_EQ(secure.m_hostUrl, QStringLiteral("other"));
    EXPECT_EQ(secure.m_fileName, QStringLiteral("f.bin"));
    // A new request address discards the temporary one set above, so the name comes from the new
    // address.
    secure.setRequestUrl(QStringLiteral("http://third/g.bin"));
    EXPECT_TRUE(secure.m_tempRequestUrl.isEmpty());
    EXPECT_EQ(secure.fileName(), QStringLiteral("g.bin"));
    // Non-ASCII and '#' are escaped before the query; '%' stays.
    EXPECT_EQ(downloadRequestUrl(QString::fromUtf8("http://h/ä#%41?q=ä")), QStringLiteral("http://h/%C3%A4%23%41?q=") + QString::fromUtf8("ä"));
    // No slash is added to a bare host here, unlike in m_path.
    EXPECT_EQ(downloadRequestUrl(QStringLiteral("http://h")), QStringLiteral("http://h"));
}

} // namespace
