/*
 * Pins down how IniFile reads, merges, refuses and writes its text. Results are mostly turned into
 * a plain Table by tableOf, so a whole outcome is compared in one step. Text goes straight to the
 * parser through parsed, while loaded passes raw bytes through a temporary file. The save tests
 * compare exact bytes or load the file again, and one of them lowers the process's file size limit
 * to make a write fail.
 */
#include "foundation/config/IniFile.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

using Table = std::map<QString, std::map<QString, QString>>;

// A section without pairs still gets an entry with an empty map, so the cases below can tell an
// empty section from a missing one.
Table tableOf(const IniFile& ini)
{
    Table t;
    for (const auto& [name, section] : ini.sections())
        t[name] = section->values();
    return t;
}

Table parsed(const QString& text)
{
    IniFile ini;
    ini.parse(text.constData(), text.size());
    return tableOf(ini);
}

// The file goes away with dir on return; the table holds copies and does not need it.
Table loaded(const std::string& bytes, bool* ok = nullptr)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("t.ini"), bytes);
    IniFile ini;
    bool result = ini.loadFromFile(q(dir.file("t.ini")));
    if (ok)
        *ok = result;
    return tableOf(ini);
}

TEST(IniFile, ParsesLinesAsTheFormatSays)
{
    // In "b = = 2" the first "=" ends the key, the space is skipped and the value would start with
    // "=", so the line is dropped just like "a==1". In "u=a=b" the value starts with "a", so its
    // "=" is kept. A bare key needs a line break after it to count, while "key=" is complete even
    // at the end of the text.
    const struct {
        const char* name;
        const char* text;
        Table expected;
    } cases[] = {
        {"keys before a header go to Default", "a=1\n[S]\nb=2\n", {{"Default", {{"a", "1"}}}, {"S", {{"b", "2"}}}}},
        {"header keeps its spaces", "[ a ]\nk=v\n", {{" a ", {{"k", "v"}}}}},
        {"empty header keeps the section", "[S]\n[]\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"header without ] keeps the section", "[S]\n[T\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"unterminated header at the end", "k=v\n[T", {{"Default", {{"k", "v"}}}}},
        {"text after ] is ignored", "[S] trailing\nk=v\n", {{"S", {{"k", "v"}}}}},
        {"bare key with line break", "[S]\nkey\n", {{"S", {{"key", ""}}}}},
        {"bare key at the very end is dropped", "[S]\nkey", {{"S", {}}}},
        {"key and = at the very end", "[S]\nkey=", {{"S", {{"key", ""}}}}},
        {"== drops the line", "[S]\na==1\nb = = 2\nc=3\n", {{"S", {{"c", "3"}}}}},
        {"= inside the value stays", "[S]\nu=a=b\n", {{"S", {{"u", "a=b"}}}}},
        {"white space as separator", "[S]\nk   v\nm = w\n", {{"S", {{"k", "v"}, {"m", "w"}}}}},
        {"trailing spaces stay", "[S]\nk=v  \n", {{"S", {{"k", "v  "}}}}},
        {"comments only at line start", "#c\n[S]\n ;c2\nk=v;x\n", {{"S", {{"k", "v;x"}}}}},
        {"mixed line ends", "[S]\ra=1\r\nb=2\nc=3\r[T]\r\nd=4", {{"S", {{"a", "1"}, {"b", "2"}, {"c", "3"}}}, {"T", {{"d", "4"}}}}},
        {"repeated section merges, last key wins", "[S]\na=1\n[T]\nx=0\n[S]\na=2\nb=3\n",
            {{"S", {{"a", "2"}, {"b", "3"}}}, {"T", {{"x", "0"}}}}},
        {"case matters", "[S]\nK=1\nk=2\n", {{"S", {{"K", "1"}, {"k", "2"}}}}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(parsed(QString::fromUtf8(c.text)), c.expected) << c.name;
}

TEST(IniFile, NonAsciiWhiteSpaceSeparatesAndUtf8Decodes)
{
    // U+3000 is the ideographic space; it splits key from value as the plain spaces in "k   v" do.
    Table t = parsed(QString::fromUtf8("[名]\nk\u3000值\n"));
    EXPECT_EQ(t, (Table{{QString::fromUtf8("名"), {{"k", QString::fromUtf8("值")}}}}));
}

TEST(IniFile, LoadsWithAndWithoutByteOrderMark)
{
    const Table expected{{"S", {{"k", QString::fromUtf8("é")}}}};
    EXPECT_EQ(loaded("[S]\r\nk=\xC3\xA9\r\n"), expected);
    // EF BB BF is the UTF-8 byte order mark. It has to be skipped, or it would stand before the
    // "[" of the header.
    EXPECT_EQ(loaded("\xEF\xBB\xBF[S]\r\nk=\xC3\xA9\r\n"), expected);
}

TEST(IniFile, LoadFailuresChangeNothing)
{
    // Starts as true, so that the false below can only come from the load.
    bool ok = true;
    loaded("", &ok);
    EXPECT_FALSE(ok) << "a file of 0 bytes";
    IniFile ini;
    ini.writeValue("S", "k", "v");
    EXPECT_FALSE(ini.loadFromFile(QString()));
    EXPECT_FALSE(ini.loadFromFile(QStringLiteral("/nonexistent/x.ini")));
    EXPECT_EQ(tableOf(ini), (Table{{"S", {{"k", "v"}}}}));
}

TEST(IniFile, LoadMergesIntoTheTable)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("t.ini"), "[S]\nk=new\n");
    IniFile ini;
    // The key k is in both places and the file's value wins; other is only in the table and stays.
    ini.writeValue("S", "k", "old");
    ini.writeValue("S", "other", "kept");
    ASSERT_TRUE(ini.loadFromFile(q(dir.file("t.ini"))));
    EXPECT_EQ(tableOf(ini), (Table{{"S", {{"k", "new"}, {"other", "kept"}}}}));
}

TEST(IniFile, SavesTheExactText)
{
    testsupport::TempDir dir;
    IniFile ini;
    // The pairs go in unsorted, yet the saved text has A before B and w before x. An empty value
    // is written as "w=", which reads back as empty.
    ini.writeValue("B", "y", "2");
    ini.writeValue("A", "x", QString::fromUtf8("é v"));
    ini.writeValue("A", "w", "");
    ASSERT_TRUE(ini.saveToFile(q(dir.file("out.ini"))));
    EXPECT_EQ(readBytes(dir.file("out.ini")), "[A]\nw=\nx=\xC3\xA9 v\n[B]\ny=2\n");
}

TEST(IniFile, SaveThenLoadGivesTheSameTables)
{
    testsupport::TempDir dir;
    IniFile ini;
    ini.writeValue("Default", "a", "1");
    ini.writeValue(" spaced ", "key", "value with = and ; and trailing  ");
    ini.writeValue(QString::fromUtf8("汉字"), QString::fromUtf8("键"), QString::fromUtf8("值"));
    // This pair is saved as "=odd=x". The reader has to take a leading "=" as part of the key,
    // whereas one further inside a key, as in "a=b", is refused on writing.
    ini.writeValue("S", "=odd", "x");
    ASSERT_TRUE(ini.saveToFile(q(dir.file("r.ini"))));
    IniFile again;
    ASSERT_TRUE(again.loadFromFile(q(dir.file("r.ini"))));
    EXPECT_EQ(tableOf(again), tableOf(ini));
}

TEST(IniFile, RefusesPairsThatWouldNotReadBack)
{
    IniFile ini;
    // Each of these would change meaning in the file. A line break in a value starts a new line,
    // so "line\ninjected=1" would come back as two entries. A space or an inner "=" ends the key
    // early, a leading "[", "#" or ";" makes the line a header or comment, "]" closes the section
    // name too soon, and the value "=v" gives "k==v", which the reader drops.
    const struct {
        const char* section;
        const char* key;
        const char* value;
    } refused[] = {
        {"S", "k", "line\ninjected=1"}, {"S", "k", "cr\r"}, {"S", "", "v"}, {"S", "a b", "v"},
        {"S", "a=b", "v"}, {"S", "[x", "v"}, {"S", "#x", "v"}, {"S", ";x", "v"}, {"S", "k", "=v"},
        {"", "k", "v"}, {"a]b", "k", "v"}, {"a\nb", "k", "v"},
        // The reader strips white space before a value.
        {"S", "k", " lead"}, {"S", "k", "\tlead"},
    };
    for (const auto& r : refused)
        EXPECT_FALSE(ini.writeValue(r.section, r.key, r.value)) << r.section << "/" << r.key << "/" << r.value;
    EXPECT_TRUE(ini.sections().empty() || ini.section("S")->values().empty());
}

TEST(IniFile, SaveFailuresKeepThePreviousFile)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("keep.ini"), "[Old]\nk=v\n");
    IniFile empty;
    EXPECT_FALSE(empty.saveToFile(q(dir.file("keep.ini")))) << "an empty table";
    EXPECT_FALSE(empty.saveToFile(QString()));
    EXPECT_EQ(readBytes(dir.file("keep.ini")), "[Old]\nk=v\n");

    IniFile big;
    // Each line takes at least 46 bytes ("key0=", 40 letters and a line break), so the text
    // exceeds 9000 bytes and cannot fit under the limit of 1024 set below.
    for (int i = 0; i < 200; ++i)
        big.writeValue("S", QStringLiteral("key%1").arg(i), QString(40, QLatin1Char('v')));
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Writing past the size limit raises SIGXFSZ, which by default ends the process. With the
    // signal ignored, the write call fails instead and saveToFile can report it.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
    // without special rights.
    tiny.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    bool ok = big.saveToFile(q(dir.file("keep.ini")));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(ok) << "a full disk";
    // The old text is still complete, so a save that fails partway must not have written over the
    // target.
    EXPECT_EQ(readBytes(dir.file("keep.ini")), "[Old]\nk=v\n");
}

TEST(IniFile, ReadValueLeavesOutUntouchedWhenMissing)
{
    IniFile ini;
    ini.writeValue("S", "k", "v");
    QString out = QStringLiteral("unchanged");
    EXPECT_FALSE(ini.readValue("S", "none", out));
    EXPECT_FALSE(ini.readValue("T", "k", out));
    EXPECT_EQ(out, QStringLiteral("unchanged"));
    EXPECT_TRUE(ini.readValue("S", "k", out));
    EXPECT_EQ(out, QStringLiteral("v"));
    EXPECT_FALSE(ini.parse(nullptr, 0));
}

} // namespace
