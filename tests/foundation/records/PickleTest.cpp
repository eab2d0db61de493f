/*
 * Checks Pickle's byte layout, growth and bounds. A record is a four-byte little-endian payload
 * size followed by fields that start on multiples of four. The writing tests compare whole
 * buffers; the reading tests walk a record with a pointer that starts at null and that each
 * successful read moves on. A Pickle either owns a growing buffer or, after adoptBuffer, is a
 * read-only view of a given record.
 */
#include "foundation/records/Pickle.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>

namespace {

// Takes the length from size(), header included, because records contain zero bytes.
std::string bytesOf(const Pickle& p) { return std::string(p.data(), size_t(p.size())); }

TEST(Pickle, ANewPickleIsFourZeroBytes)
{
    Pickle p;
    EXPECT_EQ(bytesOf(p), std::string(4, '\0'));
    EXPECT_EQ(p.capacity(), 64);
}

TEST(Pickle, WrittenRecordsAreExactlyTheirBytes)
{
    Pickle p;
    int32_t seven = 7;
    ASSERT_TRUE(p.writeBytes(&seven, 4));
    EXPECT_EQ(bytesOf(p), std::string("\x04\0\0\0\x07\0\0\0", 8));
    ASSERT_TRUE(p.writeString(QStringLiteral("ab")));
    // The payload is 4 + 4 + 2 = 10 (0x0A). Padding after the last field is not counted, so the
    // record has 14 bytes and not 16.
    EXPECT_EQ(bytesOf(p), std::string("\x0A\0\0\0" "\x07\0\0\0" "\x02\0\0\0" "ab", 14));

    Pickle q;
    q.writeBytes(&seven, 4);
    q.writeString(QStringLiteral("xyz"));
    EXPECT_EQ(q.payloadSize(), 11u);
    int64_t big = 0x0102030405060708;
    q.writeBytes(&big, 8);
    // The next write makes the padding count: 11 is filled up to 12 with one zero, and 8 more give
    // 20 (0x14). Eight-byte values too are aligned to four only.
    EXPECT_EQ(bytesOf(q), std::string("\x14\0\0\0" "\x07\0\0\0" "\x03\0\0\0" "xyz\0" "\x08\x07\x06\x05\x04\x03\x02\x01", 24));
}

TEST(Pickle, StringsAreLatin1WithQuestionMarks)
{
    Pickle p;
    QString text = QStringLiteral("a");
    text.append(QChar(0xE9));
    text.append(QChar(0x6C49));
    ASSERT_TRUE(p.writeString(text));
    // 0xE9 fits in one Latin-1 byte, while 0x6C49 does not and becomes "?". The length counts
    // these bytes: 3, for a payload of 7.
    EXPECT_EQ(bytesOf(p), std::string("\x07\0\0\0" "\x03\0\0\0" "a\xE9?", 11));
    ASSERT_TRUE(p.writeString(QString()));
    // 7 is padded to 8, and an empty string adds only its four-byte length.
    EXPECT_EQ(p.payloadSize(), 12u);
    const char* it = nullptr;
    QString back;
    ASSERT_TRUE(p.readString(it, back));
    EXPECT_EQ(back, QStringLiteral("a\u00E9?"));
    ASSERT_TRUE(p.readString(it, back));
    EXPECT_TRUE(back.isEmpty());
}

TEST(Pickle, GrowsByDoublingInMultiplesOf64)
{
    Pickle p;
    std::string chunk(61, 'x');
    ASSERT_TRUE(p.writeBytes(chunk.data(), 61));
    // The header and 61 bytes no longer fit in 64, so the capacity doubles.
    EXPECT_EQ(p.capacity(), 128);
    std::string more(300, 'y');
    ASSERT_TRUE(p.writeBytes(more.data(), 300));
    // 61 is padded to 64, and 300 more plus the header need 368. Doubling 128 gives only 256, so
    // the next multiple of 64 is taken.
    EXPECT_EQ(p.capacity(), 384);
    EXPECT_EQ(p.payloadSize(), 364u);
}

TEST(Pickle, ReadsFieldsOfAViewedRecord)
{
    // The payload of 25 (0x19) is an int, a bool stored in four bytes, a string of 4 + 2 with two
    // bytes of padding, eight bytes for the 64-bit value, and one odd byte.
    const std::string record("\x19\0\0\0" "\x07\0\0\0" "\x01\0\0\0" "\x02\0\0\0" "ab\0\0" "\x08\x07\x06\x05\x04\x03\x02\x01" "Z", 29);
    Pickle p;
    ASSERT_TRUE(p.adoptBuffer(record.data(), int(record.size())));
    EXPECT_EQ(p.capacity(), Pickle::kReadOnlyCapacity);
    const char* it = nullptr;
    int32_t i = 0;
    bool b = false;
    QString s;
    int64_t v = 0;
    ASSERT_TRUE(p.readInt(it, i));
    EXPECT_EQ(i, 7);
    ASSERT_TRUE(p.readBool(it, b));
    EXPECT_TRUE(b);
    ASSERT_TRUE(p.readString(it, s));
    EXPECT_EQ(s, QStringLiteral("ab"));
    ASSERT_TRUE(p.read64(it, &v));
    EXPECT_EQ(v, 0x0102030405060708);
    char tail[4];
    EXPECT_FALSE(p.read32(it, tail)) << "only one byte is left";
    i = 99;
    EXPECT_FALSE(p.readInt(it, i));
    // A failed read leaves the output as it was.
    EXPECT_EQ(i, 99);
}

TEST(Pickle, BadStringLengthsFailAndLeaveTheString)
{
    const struct {
        const char* name;
        std::string record;
    } cases[] = {
        {"negative length", std::string("\x08\0\0\0" "\xFF\xFF\xFF\xFF" "abcd", 12)},
        {"longer than the bytes left", std::string("\x08\0\0\0" "\x05\0\0\0" "abcd", 12)},
        {"no room for the length", std::string("\x02\0\0\0" "\x01\0", 6)},
    };
    for (const auto& c : cases) {
        Pickle p;
        ASSERT_TRUE(p.adoptBuffer(c.record.data(), int(c.record.size()))) << c.name;
        const char* it = nullptr;
        QString s = QStringLiteral("untouched");
        EXPECT_FALSE(p.readString(it, s)) << c.name;
        EXPECT_EQ(s, QStringLiteral("untouched")) << c.name;
    }
}

TEST(Pickle, ReadingPastTheLastFieldFailsDespitePadding)
{
    Pickle w;
    // The payload is 5 bytes long, but the next aligned field would begin at 8. The limit must
    // therefore come from the payload size, not from the memory behind it.
    w.writeString(QStringLiteral("a"));  // padding bytes follow in memory
    Pickle p;
    ASSERT_TRUE(p.adoptBuffer(w.data(), w.size()));
    const char* it = nullptr;
    QString s;
    ASSERT_TRUE(p.readString(it, s));
    int32_t i;
    EXPECT_FALSE(p.readInt(it, i));
}

TEST(Pickle, AdoptRefusesAPayloadLargerThanTheBuffer)
{
    const std::string record("\x09\0\0\0" "\x07\0\0\0", 8);
    Pickle p;
    // The header claims 9 bytes where 4 follow; the call after it has too few bytes even for a
    // header.
    EXPECT_FALSE(p.adoptBuffer(record.data(), 8));
    EXPECT_FALSE(p.adoptBuffer(record.data(), 3));
    EXPECT_EQ(p.capacity(), 64) << "still its own writable pickle";
    const std::string good("\x04\0\0\0" "\x07\0\0\0", 8);
    ASSERT_TRUE(p.adoptBuffer(good.data(), 8));
    EXPECT_FALSE(p.writeBytes("x", 1)) << "a view is read-only";
}

TEST(Pickle, FindNextWalksBackToBackRecords)
{
    // Records follow each other without alignment: 4 + 2 puts the second at 6, its empty payload
    // puts the third at 10, and 4 + 1 ends at 15.
    const std::string file("\x02\0\0\0" "ab" "\x00\0\0\0" "\x01\0\0\0" "c", 15);
    const char* start = file.data();
    const char* end = file.data() + file.size();
    const char* second = Pickle::findNext(4, start, end);
    ASSERT_EQ(second, start + 6);
    const char* third = Pickle::findNext(4, second, end);
    ASSERT_EQ(third, start + 10);
    EXPECT_EQ(Pickle::findNext(4, third, end), end) << "a record ending exactly at the end";
    EXPECT_EQ(Pickle::findNext(4, end, end), nullptr) << "past the end";
    EXPECT_EQ(Pickle::findNext(4, third, end - 1), nullptr) << "runs past the end";
    // In 32 bits, this size plus the header of 4 would wrap round to 3 and seem to fit.
    const std::string huge("\xFF\xFF\xFF\xFF", 4);
    EXPECT_EQ(Pickle::findNext(4, huge.data(), huge.data() + 4), nullptr) << "a size that overflows";
}

TEST(Pickle, ClearPayloadReusesTheBuffer)
{
    Pickle p;
    std::string chunk(100, 'x');
    p.writeBytes(chunk.data(), 100);
    int64_t capacity = p.capacity();
    p.clearPayload();
    EXPECT_EQ(bytesOf(p), std::string(4, '\0'));
    // The capacity stays, so refilling to the same size needs no new growth.
    EXPECT_EQ(p.capacity(), capacity);
}

} // namespace
