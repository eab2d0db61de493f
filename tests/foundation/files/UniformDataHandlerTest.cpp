/*
 * Checks the file handler's line reading, its rules for opening, and its raw seek, read, write and
 * truncate calls. Line tests go through a helper that writes bytes to a file and collects lines
 * until the handler reports -1. The handler is reused across files in some tests, which requires a
 * close before each new open.
 */
#include "foundation/files/UniformDataHandler.h"
#include "tests/foundation/files/FileTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using filetest::q;
using filetest::readBytes;
using filetest::writeBytes;

namespace {

std::vector<std::string> linesOf(const std::string& bytes)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("f"), bytes);
    // Declared after the directory, so it is destroyed first and the file is closed before its
    // folder is cleaned up.
    UniformDataHandler h;
    EXPECT_TRUE(h.open(q(dir.file("f")), VqFile::Read));
    std::vector<std::string> lines;
    QByteArray line;
    int n;
    // The LF is not part of the line or of its count, so an empty line gives 0 and only a negative
    // result ends the loop.
    while ((n = h.readLine(line)) >= 0) {
        EXPECT_EQ(n, line.size());
        lines.push_back(line.toStdString());
    }
    EXPECT_TRUE(line.isEmpty());
    EXPECT_EQ(h.readLine(line), -1) << "the end stays the end";
    return lines;
}

using Lines = std::vector<std::string>;

TEST(UniformDataHandler, ReadsLines)
{
    // The first line and its LF take 2041 bytes, so 7 of the 30 b's fit in the 2048-byte buffer
    // and the other 23 arrive with the next fill. The two parts must be joined into one line.
    const std::string across = std::string(2040, 'a') + "\n" + std::string(30, 'b') + "\n";
    const std::string longLine = std::string(5000, 'x');
    // Three LFs give three empty lines, while an empty file gives none.
    const struct {
        const char* name;
        std::string bytes;
        Lines expected;
    } cases[] = {
        {"plain lines", "one\ntwo\n", {"one", "two"}},
        {"line across the buffer end", across, {std::string(2040, 'a'), std::string(30, 'b')}},
        {"last line without LF", "one\ntwo", {"one", "two"}},
        {"line longer than the buffer", "s\n" + longLine + "\nnext\n", {"s", longLine, "next"}},
        {"long last line without LF", longLine, {longLine}},
        {"CR LF keeps the CR", "a\r\nb\r\n", {"a\r", "b\r"}},
        {"only LFs", "\n\n\n", {"", "", ""}},
        {"empty file", "", {}},
        {"LF exactly at the buffer end", std::string(2047, 'c') + "\nd\n", {std::string(2047, 'c'), "d"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(linesOf(c.bytes), c.expected) << c.name;
}

TEST(UniformDataHandler, OpenRules)
{
    testsupport::TempDir dir;
    UniformDataHandler h;
    // An empty path fails even under the rule that creates files.
    EXPECT_FALSE(h.open(QString(), VqFile::Read, UniformDataHandler::OpenRule::CreateIfMissing));
    EXPECT_FALSE(h.open(q(dir.file("missing")), VqFile::Read));
    EXPECT_FALSE(filetest::readBytes(dir.file("missing")).size());
    EXPECT_TRUE(h.open(q(dir.file("created")), VqFile::Read, UniformDataHandler::OpenRule::CreateIfMissing));
    EXPECT_EQ(h.size(), 0);
    h.close();

    writeBytes(dir.file("old"), "old bytes");
    EXPECT_TRUE(h.open(q(dir.file("old")), VqFile::Read, UniformDataHandler::OpenRule::Recreate));
    EXPECT_EQ(h.size(), 0) << "recreate empties an existing file";
    // Writing works although the mode asked for was Read, since the file was opened under
    // Recreate.
    EXPECT_EQ(h.write("new", 3), 3);
    h.close();
    EXPECT_EQ(readBytes(dir.file("old")), "new");
}

TEST(UniformDataHandler, ReopenResetsTheLineState)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("a"), "a1\na2\n");
    writeBytes(dir.file("b"), "b1\n");
    UniformDataHandler h;
    QByteArray line;
    ASSERT_TRUE(h.open(q(dir.file("a")), VqFile::Read));
    ASSERT_EQ(h.readLine(line), 2);
    EXPECT_FALSE(h.open(q(dir.file("b")), VqFile::Read)) << "open until closed";
    h.close();
    ASSERT_TRUE(h.open(q(dir.file("b")), VqFile::Read));
    // The handler may have "a2" buffered from the first file. Opening must drop it, or it would
    // appear here before "b1".
    EXPECT_EQ(h.readLine(line), 2);
    EXPECT_EQ(line, QByteArray("b1"));
    EXPECT_EQ(h.readLine(line), -1);
}

TEST(UniformDataHandler, RawOperations)
{
    testsupport::TempDir dir;
    writeBytes(dir.file("r"), "0123456789");
    UniformDataHandler h;
    ASSERT_TRUE(h.open(q(dir.file("r")), VqFile::Update));
    EXPECT_TRUE(h.seek(0, 6));
    // Zero-filled, so the four bytes read are followed by a terminator and can be compared as a
    // string.
    char buffer[8] = {};
    // From offset 6 only four of the ten bytes remain, so a request for eight returns the shorter
    // count and not an error.
    EXPECT_EQ(h.read(buffer, 8), 4);
    EXPECT_STREQ(buffer, "6789");
    h.truncate(3);
    EXPECT_EQ(h.size(), 3);
    h.close();
    // Once closed, each call reports failure in its own way: false from seek, -1 from read and
    // write.
    EXPECT_FALSE(h.seek(0, 0));
    EXPECT_EQ(h.read(buffer, 1), -1);
    EXPECT_EQ(h.write("x", 1), -1);
}

} // namespace
