/*
 * Checks reading text by line, as raw bytes in a caller's buffer or as decoded strings, and
 * writing it back. Reader tests put exact bytes in a file, read until the result is no longer
 * positive and compare the pieces collected. Writer tests look at the file before and after close,
 * because a recreating writer must leave the old contents in place until close succeeds. One test
 * lowers the process's file size limit to make writing fail.
 */
#include "foundation/files/TextFileReader.h"
#include "foundation/files/TextFileWriter.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>

using filetest::filesIn;
using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

class TextFileTest : public ::testing::Test {
protected:
    // Each call rewrites the same file and replaces the reader, so a reference from an earlier
    // call is no longer valid.
    TextFileReader& reader(const std::string& bytes)
    {
        writeBytes(m_dir.file("t"), bytes);
        m_reader = std::make_unique<TextFileReader>(q(m_dir.file("t")));
        // gtest's ASSERT macros need a function returning void, so this one can only use EXPECT.
        EXPECT_TRUE(m_reader->open());
        return *m_reader;
    }
    testsupport::TempDir m_dir;
    std::unique_ptr<TextFileReader> m_reader;
};

struct Piece {
    std::string bytes;
    bool truncated;
    bool operator==(const Piece& o) const { return bytes == o.bytes && truncated == o.truncated; }
};

// gtest finds this by its name and uses it to show a readable piece when a comparison fails.
void PrintTo(const Piece& p, std::ostream* os) { *os << ::testing::PrintToString(p.bytes) << (p.truncated ? " (cut)" : ""); }

TEST_F(TextFileTest, ReadLineInPieces)
{
    const std::string big = std::string(3000, 'b');
    // A piece is cut when it fills the length without reaching an LF. With length 3, "abcdefg\n"
    // comes as "abc" and "def", both cut, then "g\n" whole. With length 4, "abcd\n" leaves its LF
    // as a piece of its own, while "abc\n" just fits and is not cut.
    const struct {
        const char* name;
        std::string bytes;
        int length;
        std::vector<Piece> expected;
    } cases[] = {
        {"lines keep their LF", "a\nbc\n", 10, {{"a\n", false}, {"bc\n", false}}},
        {"last line without LF", "a\nbc", 10, {{"a\n", false}, {"bc", false}}},
        {"exact length without LF is cut", "abcd\n", 4, {{"abcd", true}, {"\n", false}}},
        {"LF landing on the length is whole", "abc\nd\n", 4, {{"abc\n", false}, {"d\n", false}}},
        {"long line in pieces", "abcdefg\nh\n", 3, {{"abc", true}, {"def", true}, {"g\n", false}, {"h\n", false}}},
        {"line beyond the 2048-byte buffer", big + "\nz\n", 4000, {{big + "\n", false}, {"z\n", false}}},
        {"CR LF", "a\r\nb\r\n", 10, {{"a\r\n", false}, {"b\r\n", false}}},
    };
    for (const auto& c : cases) {
        TextFileReader& r = reader(c.bytes);
        std::vector<Piece> got;
        // Holds exactly the length passed to readLine, with no room for a terminator, so the text
        // is taken by the returned count.
        std::vector<char> buffer(size_t(c.length));
        bool truncated = false;
        int n;
        while ((n = r.readLine(buffer.data(), c.length, truncated)) > 0)
            got.push_back({std::string(buffer.data(), size_t(n)), truncated});
        EXPECT_EQ(n, -1) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
    bool truncated;
    // A null buffer gives 0, which is distinct from the -1 at the end of the file.
    EXPECT_EQ(reader("x\n").readLine(nullptr, 4, truncated), 0);
}

TEST_F(TextFileTest, ReadTextLine)
{
    // "汉" is E6 B1 89: place it across the first 2048-byte piece boundary.
    const std::string straddle = std::string(2047, 'a') + "\xE6\xB1\x89" + "z\n";
    // Exactly two pieces of 2048 bytes, so the end of the file is met only after a full piece, and
    // the text must still come back as one line.
    const std::string whole = std::string(4096, 'w');
    const struct {
        const char* name;
        std::string bytes;
        std::vector<QString> expected;
    } cases[] = {
        {"lines with their LF", "one\n\xC3\xA9\n", {"one\n", QString::fromUtf8("é\n")}},
        {"a character across pieces is kept", straddle,
            {QString(2047, QLatin1Char('a')) + QString::fromUtf8("汉z\n")}},
        {"BOM at the start of the file is dropped", "\xEF\xBB\xBFk=v\n", {"k=v\n"}},
        {"a file of only a BOM", "\xEF\xBB\xBF", {""}},
        {"a BOM later stays", "a\n\xEF\xBB\xBF" "b\n", {"a\n", QString(QChar(0xFEFF)) + "b\n"}},
        {"text filling whole pieces without LF", whole, {QString::fromStdString(whole)}},
    };
    for (const auto& c : cases) {
        TextFileReader& r = reader(c.bytes);
        std::vector<QString> got;
        QString line;
        int n;
        // A file of only a BOM yields one empty line with a positive result, so the result cannot
        // be the length of the decoded text. Loop on it and not on whether the line is empty.
        while ((n = r.readTextLine(line)) > 0)
            got.push_back(line);
        EXPECT_EQ(n, -1) << c.name;
        // At the end the line is set to null, which keeps it apart from a line that is merely
        // empty.
        EXPECT_TRUE(line.isNull()) << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST_F(TextFileTest, OpeningAMissingFileFails)
{
    TextFileReader r(q(m_dir.file("none")));
    EXPECT_FALSE(r.open());
    QString line;
    EXPECT_EQ(r.readTextLine(line), -1);
}

TEST_F(TextFileTest, WriterWritesLinesWhole)
{
    writeBytes(m_dir.file("w"), "previous contents that are longer");
    TextFileWriter w(q(m_dir.file("w")));
    ASSERT_TRUE(w.open(0, 0, true));
    // The result counts bytes including the added LF: two plus one here, and the same for "é",
    // which takes two bytes in UTF-8. Null and empty strings write nothing, not even an LF.
    EXPECT_EQ(w.writeLine("ab", 2), 3);
    EXPECT_EQ(w.writeStringLine(QString::fromUtf8("é")), 3);
    EXPECT_EQ(w.writeStringLine(QString()), 0);
    EXPECT_EQ(w.writeStringLine(QStringLiteral("")), 0);
    EXPECT_EQ(w.write("raw", 3), 3);
    EXPECT_EQ(readBytes(m_dir.file("w")), "previous contents that are longer") << "nothing shows before close";
    EXPECT_TRUE(w.close());
    EXPECT_EQ(readBytes(m_dir.file("w")), "ab\n\xC3\xA9\nraw");
    EXPECT_EQ(w.writeLine("x", 1), -1) << "a closed writer";
}

TEST_F(TextFileTest, WriterGivenUpWithoutCloseLeavesTheOldFile)
{
    writeBytes(m_dir.file("w"), "old\n");
    {
        TextFileWriter w(q(m_dir.file("w")));
        ASSERT_TRUE(w.open(0, 0, true));
        EXPECT_EQ(w.writeLine("partial", 7), 8);
    } // a save that returned early
    // Leaving the scope without close discards what was written, although writeLine had reported
    // success.
    EXPECT_EQ(readBytes(m_dir.file("w")), "old\n");
    {
        TextFileWriter w(q(m_dir.file("w")));
        ASSERT_TRUE(w.open(0, 0, true));
        w.writeLine("first", 5);
        ASSERT_TRUE(w.open(0, 0, true)); // opened again: the first write is given up
        w.writeLine("second", 6);
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(readBytes(m_dir.file("w")), "second\n");
    // No temporary file is left beside it.
    EXPECT_EQ(filesIn(m_dir.path()), (std::vector<std::string> { "w" }));
}

TEST_F(TextFileTest, WriterInPlaceWithoutRecreate)
{
    writeBytes(m_dir.file("p"), "123456");
    TextFileWriter w(q(m_dir.file("p")));
    ASSERT_TRUE(w.open(0, 0, false));
    EXPECT_EQ(w.writeLine("ab", 2), 3);
    EXPECT_TRUE(w.close());
    // Without recreate the writing starts at the front of the existing file and does not shorten
    // it: three bytes replace "123" and "456" remains.
    EXPECT_EQ(readBytes(m_dir.file("p")), "ab\n456");
}

TEST_F(TextFileTest, WriterOnAFullDiskAnswersMinusOneAndKeepsTheFile)
{
    writeBytes(m_dir.file("f"), "old\n");
    struct rlimit saved;
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going over the limit raises SIGXFSZ, which would end the process by default. When it is
    // ignored, the write fails with an error the writer can report.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit tiny = saved;
    // Only the soft limit is lowered, so an unprivileged process can raise it again afterwards.
    tiny.rlim_cur = 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
    std::string block(2000, 'x');
    // The results are kept and checked after the limit is lifted, since it applies to every file
    // the process writes, including redirected test output.
    int64_t line, text, closed;
    {
        TextFileWriter w(q(m_dir.file("f")));
        EXPECT_TRUE(w.open(0, 0, true));
        line = w.writeLine(block.data(), int64_t(block.size()));
        text = w.writeStringLine(QStringLiteral("more"));
        closed = w.close();
    }
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(line, -1);
    EXPECT_EQ(text, -1);
    EXPECT_FALSE(closed);
    EXPECT_EQ(readBytes(m_dir.file("f")), "old\n");
}

} // namespace
