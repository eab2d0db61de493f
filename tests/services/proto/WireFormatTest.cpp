/*
 * Pins the wire format of the messages at byte level. Fixed vectors cover writing, a table of hex
 * inputs covers parsing, and loops over the class table check that the computed size, the bytes
 * written and a second round trip agree. The last tests cover output that runs out of room and the
 * length of varints.
 */
#include "services/proto/ResourceMessages.h"
#include "tests/services/proto/MessageSamples.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QByteArray hex(const char* text) { return QByteArray::fromHex(text); }

// Byte vectors written out by hand from the field tables.
TEST(WireFormat, GoldenVectors)
{
    KeyValue netType;
    netType.key.assign("net_type");
    netType.value.assign("0");
    EXPECT_EQ(encoded(netType).toHex().toStdString(), hex("0A086E65745F74797065120130").toHex().toStdString());

    // Zero is written like other values, as 08 00. The -1 goes out as 32 bits in five bytes: four
    // FF carry 28 bits and 0F the top four.
    GpsInfo gps;
    gps.lat = 0;
    gps.lon = -1;
    EXPECT_EQ(encoded(gps).toHex().toStdString(), hex("080010FFFFFFFF0F").toHex().toStdString());

    // Each pair is a tag and a zero length, for fields 1 to 12: unset strings are written too,
    // which makes 24 bytes.
    const QByteArray packInfo = hex("0A00" "1200" "1A00" "2200" "2A00" "3200" "3A00" "4200" "4A00" "5200" "5A00" "6200");
    EXPECT_EQ(encoded(PackInfo()).toHex().toStdString(), packInfo.toHex().toStdString());
    EXPECT_EQ(packInfo.size(), 24);

    // The parts add up to 26 + 16 + 4 + 14 + 6 + 4 = 70 bytes, each nested message counting two
    // bytes for its tag and length. Fields 4 and 6 are repeated and empty, so they leave no bytes.
    // The 24 bytes of PackInfo give the length 0x18.
    const QByteArray marlo = hex("0A18") + packInfo
        + hex("120E" "0A00120018002000" "2A0032003A00") // MobleInfo, 14 bytes
        + hex("1A00" "2800") // ext_param, pop_flag
        + hex("3A0C" "0A0012001800200028003000") // LbsInfo, 12 bytes
        + hex("4204" "08001000") // GpsInfo
        + hex("4801" "5200"); // zip_capable 1, cp_param
    EXPECT_EQ(marlo.size(), 70);
    EXPECT_EQ(encoded(MarloParam()).toHex().toStdString(), marlo.toHex().toStdString());

    // The nested message in field 2 is written although nothing in it was set: its two empty
    // strings make the length 4.
    EXPECT_EQ(encoded(NewAdItem()).toHex().toStdString(), hex("12040A001A00").toHex().toStdString());
    EXPECT_EQ(encoded(SideBar()).size(), 0) << "only empty repeated fields";
}

// One row of the parse table. The check runs only when ok is true, so rows that must fail carry
// nullptr.
struct ParseCase {
    const char* name;
    std::function<std::unique_ptr<Message>()> create;
    const char* input;
    bool ok;
    std::function<void(const Message&)> check;
};

template <class T>
std::function<std::unique_ptr<Message>()> make() { return [] { return std::make_unique<T>(); }; }

// Adapts a check on T to the base class. The cast is not verified at run time, so T must be the
// class that the same row passes to make.
template <class T>
std::function<void(const Message&)> expect(std::function<void(const T&)> f)
{
    return [f](const Message& m) { f(static_cast<const T&>(m)); };
}

TEST(WireFormat, ParseTable)
{
    // A tag is the field number times 8 plus the wire type. For the unknown field 10 this gives 50
    // for a varint, 51 for fixed64, 52 for length-delimited, 53 for a group start and 55 for
    // fixed32. A known field that must survive usually follows as 08 03, which shows that exactly
    // the right number of bytes was skipped. In the last row 88 01 is 8 + 128 = 136, field 17 as a
    // varint.
    const ParseCase cases[] = {
        { "empty input", make<UsData>(), "", true, expect<UsData>([](const UsData& m) {
              EXPECT_EQ(m.items.size(), 0);
              EXPECT_EQ(m.st_flag, 0);
              EXPECT_TRUE(m.sn.empty());
          }) },
        { "zero byte ends the message", make<XqMsg>(), "0805" "00" "0807", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 5); }) },
        { "unknown varint skipped", make<XqMsg>(), "509601" "0803", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 3); }) },
        { "unknown length-delimited skipped", make<XqMsg>(), "5202AABB" "0803", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 3); }) },
        { "unknown fixed32 skipped", make<XqMsg>(), "5501020304" "0803", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 3); }) },
        { "unknown fixed64 fails", make<XqMsg>(), "510102030405060708" "0803", false, nullptr },
        { "group wire types fail", make<XqMsg>(), "53" "0803", false, nullptr },
        { "known number, wrong wire type, skipped", make<XqMsg>(), "0A0107", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 0); }) },
        { "string length past the end", make<KeyValue>(), "0A056162", false, nullptr },
        { "nested length past the end", make<MarloParam>(), "0A050A", false, nullptr },
        { "skipped length past the end", make<XqMsg>(), "5205AA", false, nullptr },
        { "10-byte negative varint", make<GpsInfo>(), "08FFFFFFFFFFFFFFFFFF01" "10FEFFFFFF0F", true,
          expect<GpsInfo>([](const GpsInfo& m) {
              // Nine FF and a 01 hold 64 one bits, of which the low 32 are kept, giving -1. The
              // five-byte form in the second field gives -2.
              EXPECT_EQ(m.lat, -1);
              EXPECT_EQ(m.lon, -2);
          }) },
        { "varint continuing past 10 bytes", make<GpsInfo>(), "08FFFFFFFFFFFFFFFFFFFF01", false, nullptr },
        { "varint past the end", make<GpsInfo>(), "08FF", false, nullptr },
        { "bool 2 reads true", make<AppItem>(), "1802", true,
          expect<AppItem>([](const AppItem& m) { EXPECT_TRUE(m.delete_); }) },
        { "singular scalar twice keeps the last", make<XqMsg>(), "0803" "0804", true,
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 4); }) },
        { "singular nested message twice merges", make<MarloParam>(), "0A030A0141" "0A03120142", true,
          expect<MarloParam>([](const MarloParam& m) {
              // The first occurrence sets field 1 and the second sets field 2. Both values remain,
              // so the second did not clear the message first.
              EXPECT_TRUE(m.pack_info.sn == "A");
              EXPECT_TRUE(m.pack_info.fr == "B");
          }) },
        { "repeated elements append", make<MarloParam>(), "22030A0161" "32030A0178" "22030A0162", true,
          expect<MarloParam>([](const MarloParam& m) {
              // The two field 4 elements keep their order although a field 6 element stands
              // between them.
              ASSERT_EQ(m.res_state.size(), 2);
              EXPECT_TRUE(m.res_state.get(0).key == "a");
              EXPECT_TRUE(m.res_state.get(1).key == "b");
              ASSERT_EQ(m.key_value.size(), 1);
              EXPECT_EQ(m.zip_capable, 1) << "absent field keeps its default";
          }) },
        { "tag cut inside its varint", make<XqMsg>(), "0803" "80", false, nullptr },
        { "two-byte tag cut", make<XqMsg>(), "0803" "8080", false, nullptr },
        { "two-byte tag", make<XqMsg>(), "8801" "05" "0803", true, // unknown field 17
          expect<XqMsg>([](const XqMsg& m) { EXPECT_EQ(m.msg_count, 3); }) },
    };
    for (const ParseCase& c : cases) {
        auto message = c.create();
        const QByteArray input = QByteArray::fromHex(c.input);
        EXPECT_EQ(message->parseFromBytes(input.constData(), input.size()), c.ok) << c.name;
        if (c.ok && c.check) {
            // The checks don't know which row they belong to; the trace adds its name to their
            // failures.
            SCOPED_TRACE(c.name);
            c.check(*message);
        }
    }
}

TEST(WireFormat, ByteSizeEqualsBytesWrittenForEveryClass)
{
    for (const MessageClass& c : allMessageClasses()) {
        for (bool populated : { false, true }) {
            auto message = c.create();
            if (populated)
                fillSample(*message, c.name);
            const int32_t n = message->byteSize();
            // Eight marker bytes follow the n that the stream is told about, so a write past the
            // end changes them without leaving the buffer.
            QByteArray buffer(n + 8, '\x55');
            CodedOutputStream out(buffer.data(), n);
            ASSERT_TRUE(message->serializeToStream(out)) << c.name;
            EXPECT_EQ(out.position(), n) << c.name << (populated ? " populated" : " fresh");
            EXPECT_EQ(buffer.mid(n), QByteArray(8, '\x55')) << c.name << ": wrote past its size";

            auto again = c.create();
            ASSERT_TRUE(again->parseFromBytes(buffer.constData(), n)) << c.name;
            // Reading back and writing again must give the same bytes, for fresh messages with
            // only defaults as well as for filled ones.
            EXPECT_EQ(encoded(*again), buffer.left(n)) << c.name << ": parse and write again";
        }
    }
}

TEST(WireFormat, OutputThatDoesNotFitFails)
{
    UsData data;
    fillSample(data, "UsData");
    const int32_t n = data.byteSize();
    // The buffer has room for all n bytes while the stream is given less, so the limit under test
    // is the stream's own. With n - 1 only the last byte lacks room.
    for (int capacity : { 0, 1, n / 2, n - 1 }) {
        QByteArray buffer(n, '\0');
        CodedOutputStream out(buffer.data(), capacity);
        EXPECT_FALSE(data.serializeToStream(out)) << capacity;
        EXPECT_LE(out.position(), capacity);
    }
}

TEST(WireFormat, VarintSizes)
{
    // Each byte carries seven bits, so the length grows at 2^7, 2^14, 2^21 and 2^28. Each pair of
    // rows takes the smallest and largest value of one length: 0x7F fits one byte and 0x80 needs
    // two.
    const std::pair<uint32_t, int> cases[] = {
        { 0, 1 }, { 0x7F, 1 }, { 0x80, 2 }, { 0x3FFF, 2 }, { 0x4000, 3 }, { 0x1FFFFF, 3 },
        { 0x200000, 4 }, { 0xFFFFFFF, 4 }, { 0x10000000, 5 }, { 0xFFFFFFFF, 5 },
    };
    for (const auto& [value, size] : cases)
        EXPECT_EQ(CodedOutputStream::varintSize32(value), size) << value;
}

} // namespace
