/*
 * Checks the bytes a parameter block writes against wire bytes spelled out by hand. A block holds
 * a request's own values over a set of defaults it points to; the tests change the block, then
 * serialize it whole or one tag at a time, or read a value back. The blocks built on
 * builtInDefaults() share one object, so the tests also depend on a request's changes staying out
 * of it. The last test uses the process-wide defaults instead and changes the settings singleton.
 */
#include "foundation/settings/CSettingManager.h"
#include "proxy/block/ProxyParamBlock.h"
#include "tests/proxy/ProxyTestBytes.h"
#include <gtest/gtest.h>

using proxytest::bytes;
using proxytest::text;

namespace {

// The defaults of a client that was given no identity values.
const ProxyParamBlock& builtInDefaults()
{
    // Built on the first call and released from its owner, so it is not destroyed while the
    // process runs and the address the blocks get stays good.
    static const ProxyParamBlock* block = ProxyParamBlock::makeDefaults(ProxyClientDefaults()).release();
    return *block;
}

QByteArray serialized(const ProxyParamBlock& block)
{
    QByteArray out;
    // A failed write is reported here, but the helper still returns, so the caller's comparison
    // runs as well.
    EXPECT_TRUE(block.serialize(out));
    return out;
}

QByteArray only(const ProxyParamBlock& block, uint8_t tag)
{
    // A 0 ends the list of tags, so this asks for a single tag. A tag that repeats comes back with
    // all its pairs.
    const uint8_t order[] = {tag, 0};
    QByteArray out;
    EXPECT_TRUE(block.serializeInOrder(order, out));
    return out;
}

QByteArray pair(const char* key, const char* value)
{
    // For -1, text() leaves out the tag byte, so key and value carry just their 2-byte lengths:
    // "bid" and "999" give 12 00 03 62 69 64 00 03 39 39 39.
    return QByteArray(1, 0x12) + text(-1, key) + text(-1, value);
}

TEST(ProxyParamBlock, AnEmptyBlockWritesTheDefaultsInTableOrder)
{
    const ProxyParamBlock block(&builtInDefaults());
    // An empty text is still written, as its tag and a zero length (A6 00 00). The closing 0x41 is
    // a 4-byte number, high byte first.
    const QByteArray expected = bytes({0x04, 2, 0x0F, 0}) + text(0xA0, "8.0.0.1") + bytes({0xD0, 5})
        + text(0xA1, "00-000000000-brisenda") + bytes({0xD1, 0}) + text(0xA3, "00000000000")
        + bytes({0x70, 0x00, 0xF0, 0x71, 0x01, 0x40}) + text(0xA4, "Brisenda MARLO8.0")
        + bytes({0xD2, 15, 0xD3, 74, 0xD4, 3, 0xD5, 65, 0xD6, 0, 0xA6, 0, 0, 0xA7, 0, 0, 0xAA, 0, 0, 0xAB, 0, 0})
        + pair("bid", "999") + pair("pfid", "28") + pair("bseq", "08062908")
        + pair("imei", "00000000-0000-0000-0000-000000000000") + pair("prd", "Brisenda") + pair("btype", "VQ")
        + pair("bmode", "WWW") + pair("pver", "3.1") + bytes({0x41, 0, 0, 0, 126});
    EXPECT_EQ(serialized(block).toHex(' '), expected.toHex(' '));
    EXPECT_EQ(block.sn(), QStringLiteral("00-000000000-brisenda"));
}

TEST(ProxyParamBlock, TheShortFormLeavesOutTheIdentityTags)
{
    ProxyParamBlock block(&builtInDefaults());
    block.setShortForm(true);
    // The serial, 0xA1, stays, while 0xA0, 0xA3, 0xA4 and the 0x12 pairs go. What is left keeps
    // the order of the full form.
    const QByteArray expected = bytes({0x04, 2}) + text(0xA1, "00-000000000-brisenda")
        + bytes({0xD3, 74, 0xD4, 3, 0xD6, 0, 0xA6, 0, 0, 0xA7, 0, 0, 0xAA, 0, 0, 0x41, 0, 0, 0, 126});
    EXPECT_EQ(serialized(block).toHex(' '), expected.toHex(' '));
}

TEST(ProxyParamBlock, ClientValuesReplaceTheBuiltInOnesAndTheChannelPairIsLast)
{
    ProxyClientDefaults client;
    client.platformName = QStringLiteral("IPHONE");
    client.serial = QStringLiteral("S-1");
    client.screenWidth = 768;
    client.channel = QStringLiteral("c9");
    const auto defaults = ProxyParamBlock::makeDefaults(client);
    const ProxyParamBlock block(defaults.get());
    EXPECT_EQ(only(block, 0xD0), bytes({0xD0, 11}));
    // 768 is 0x0300, written high byte first.
    EXPECT_EQ(only(block, 0x70), bytes({0x70, 0x03, 0x00}));
    EXPECT_EQ(block.sn(), QStringLiteral("S-1"));
    EXPECT_TRUE(only(block, 0x12).endsWith(pair("pver", "3.1") + pair("ch", "c9")));
}

TEST(ProxyParamBlock, ARequestValueStaysInItsBlock)
{
    ProxyParamBlock first(&builtInDefaults());
    first.add(0xD5, ProxyParamBlock::Byte, QStringLiteral("66"));
    EXPECT_EQ(only(first, 0xD5), bytes({0xD5, 66}));
    // Made after the first block took its 66; had add() written through to the shared defaults,
    // this block would show 66 too.
    const ProxyParamBlock later(&builtInDefaults());
    EXPECT_EQ(only(later, 0xD5), bytes({0xD5, 65}));
}

TEST(ProxyParamBlock, BitsChangeTheDefaultValueInTheRequestBlock)
{
    ProxyParamBlock bit(&builtInDefaults());
    // The block has no 0x41 of its own yet, so the change starts from the default: 126 + 2^18
    // (262144) = 262270, which is 0x0004007E.
    bit.setBit(0x41, ProxyParamBlock::Int, 18, true);
    EXPECT_EQ(bit.firstValue(0x41), QStringLiteral("262270"));
    EXPECT_EQ(only(bit, 0x41), bytes({0x41, 0x00, 0x04, 0x00, 0x7E}));

    ProxyParamBlock bits(&builtInDefaults());
    // The value 2 goes in at bit 15: 2 << 15 is 65536, and with the default 126 that makes 65662.
    bits.setBits(0x41, ProxyParamBlock::Int, 15, 2, 2);
    EXPECT_EQ(bits.firstValue(0x41), QStringLiteral("65662"));

    // Clearing works on the block's own value once it has one.
    bits.setBit(0x41, ProxyParamBlock::Int, 1, false);
    // Bit 1 is worth 2, so 65662 becomes 65660. Starting again from the default would have given
    // 124.
    EXPECT_EQ(bits.firstValue(0x41), QStringLiteral("65660"));
    EXPECT_EQ(builtInDefaults().firstValue(0x41), QStringLiteral("126"));
}

TEST(ProxyParamBlock, NumbersAndTextsByTheirTypes)
{
    // Numbers keep the low bytes that fit their type: 70000 is 0x11170 and leaves 0x1170, and -1
    // leaves 0xFF. A text that is no number counts as 0. Text writes one byte per character, so
    // U+4E2D keeps just 0x2D. None writes nothing, not even the tag.
    struct Case {
        int type;
        QString value;
        QByteArray expected;
    } cases[] = {
        {ProxyParamBlock::Byte, QStringLiteral("-1"), bytes({0xC0, 0xFF})},
        {ProxyParamBlock::Byte, QStringLiteral("x"), bytes({0xC0, 0x00})},
        {ProxyParamBlock::Short, QStringLiteral("70000"), bytes({0xC0, 0x11, 0x70})},
        {ProxyParamBlock::Int, QStringLiteral("4294967295"), bytes({0xC0, 0xFF, 0xFF, 0xFF, 0xFF})},
        {ProxyParamBlock::Text, QString(QChar(0x00E9)), bytes({0xC0, 0x00, 0x01, 0xE9})},
        {ProxyParamBlock::Text, QString(QChar(0x4E2D)), bytes({0xC0, 0x00, 0x01, 0x2D})},
        {ProxyParamBlock::Blob, QStringLiteral("ab"), bytes({0xC0, 0, 0, 0, 2, 'a', 'b'})},
        {ProxyParamBlock::None, QStringLiteral("ab"), QByteArray()},
    };
    for (const Case& c : cases) {
        ProxyParamBlock block(&builtInDefaults());
        block.add(0xC0, c.type, c.value);
        EXPECT_EQ(only(block, 0xC0).toHex(' '), c.expected.toHex(' ')) << c.type << " " << c.value.toStdString();
    }
}

TEST(ProxyParamBlock, EachPairWritesItsTag)
{
    ProxyParamBlock block(&builtInDefaults());
    // Pairs come out in the order they were appended, and an empty value still takes its place
    // with a zero length.
    block.appendPair(0x14, ProxyParamBlock::Pairs, QStringLiteral("a"), QStringLiteral("1"));
    block.appendPair(0x14, ProxyParamBlock::Pairs, QStringLiteral("b"), QString(""));
    block.appendPair(0x14, ProxyParamBlock::Pairs, QStringLiteral("c"), QStringLiteral("3"));
    const QByteArray expected = bytes({0x14}) + text(-1, "a") + text(-1, "1") + bytes({0x14}) + text(-1, "b")
        + text(-1, "") + bytes({0x14}) + text(-1, "c") + text(-1, "3");
    EXPECT_EQ(only(block, 0x14).toHex(' '), expected.toHex(' '));

    // addPair starts the field afresh.
    block.addPair(0x14, ProxyParamBlock::Pairs, QStringLiteral("z"), QStringLiteral("9"));
    EXPECT_EQ(only(block, 0x14), bytes({0x14}) + text(-1, "z") + text(-1, "9"));
}

TEST(ProxyParamBlock, ATextBeyondItsLengthFieldFailsTheBlock)
{
    ProxyParamBlock block(&builtInDefaults());
    // 65535 is 0xFFFF, the largest length two bytes can hold; one character more has to fail.
    block.add(0xAC, ProxyParamBlock::Text, QString(65535, QLatin1Char('h')));
    EXPECT_TRUE(only(block, 0xAC).startsWith(bytes({0xAC, 0xFF, 0xFF, 'h'})));

    block.add(0xAC, ProxyParamBlock::Text, QString(65536, QLatin1Char('h')));
    // The buffer starts with content to show that a failed write leaves it as it was.
    QByteArray out("kept");
    EXPECT_FALSE(block.serialize(out));
    EXPECT_EQ(out, QByteArray("kept"));

    ProxyParamBlock pairs(&builtInDefaults());
    // A pair's value has a 2-byte length too, so the same limit holds there.
    pairs.addPair(0x14, ProxyParamBlock::Pairs, QStringLiteral("k"), QString(65536, QLatin1Char('v')));
    EXPECT_FALSE(pairs.serialize(out));
    // A blob has a 4-byte length and takes it.
    ProxyParamBlock blob(&builtInDefaults());
    blob.add(0x60, ProxyParamBlock::Blob, QString(65536, QLatin1Char('b')));
    EXPECT_TRUE(blob.serialize(out));
}

TEST(ProxyParamBlock, PlatformNames)
{
    // The empty name's 5 is also what the default block writes for 0xD0 in the first test.
    const std::pair<const char*, int> cases[] = {{"IPHONE", 11}, {"ipad", 19}, {"", 5}, {"java", 1}, {"Brisenda", 19}, {"wm", 18}};
    for (const auto& [name, number] : cases)
        EXPECT_EQ(ProxyParamBlock::platformNumber(QString::fromLatin1(name)), number) << name;
}

TEST(ProxyParamBlock, TheProcessDefaultsKeepTheSerialOfTheirFirstUse)
{
    CSettingManager* settings = CSettingManager::instance();
    // This read has to come before the identity changes: it makes sure the process defaults exist,
    // built with the serial of that moment.
    const QString first = ProxyParamBlock::defaults().firstValue(0xA1);
    settings->updateIdentity([](ClientIdentity& id) { id.sn = QStringLiteral("assigned-later"); });
    const ProxyParamBlock block;
    EXPECT_EQ(block.sn(), first);
    EXPECT_NE(block.sn(), QStringLiteral("assigned-later"));
}

} // namespace
