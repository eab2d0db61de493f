/*
 * Exercises the XOR and M9 body codecs and the loading of their keys. The codec tests take keys
 * and a test clock from the fixture, then check frames byte by byte, round trips, size limits and
 * error codes. Some frames also go through a separate test peer as hex text, so both sides must
 * agree on the format. The last test needs no installed keys and parses key settings from text in
 * memory.
 */
#include "foundation/config/IniFile.h"
#include "net/codec/M9Codec.h"
#include "net/codec/XorScrambler.h"
#include "tests/services/envelope/KeysFixture.h"
#include "tests/services/proto/VqProtoPeer.h"

using namespace VqCodec;

namespace {

using BodyCodec = KeysFixture;

QByteArray bytesOf(const uint8_t* data, int n) { return QByteArray(reinterpret_cast<const char*>(data), n); }
// The pointer reaches into b, so it holds only while b lives and is not changed.
const uint8_t* u8(const QByteArray& b) { return reinterpret_cast<const uint8_t*>(b.constData()); }

TEST_F(BodyCodec, XorScrambler)
{
    QByteArray out;
    ASSERT_TRUE(XorScrambler::encode("", 0, out));
    EXPECT_EQ(out, bytesOf(keys.xorKey.data(), 2)) << "0 bytes give key[0], key[1]";
    // Input and output are the same array here, so decode must be done reading before it replaces
    // out.
    ASSERT_TRUE(XorScrambler::decode(out.constData(), out.size(), out));
    EXPECT_TRUE(out.isEmpty());

    out = "untouched";
    // One byte cannot hold the two check bytes; a failed decode leaves the output as it was.
    EXPECT_FALSE(XorScrambler::decode("x", 1, out));
    EXPECT_EQ(out, "untouched");

    // "ab" by hand: each byte XOR its key byte, then x = 'a' ^ 'b' XOR key[0] and key[1].
    ASSERT_TRUE(XorScrambler::encode("ab", 2, out));
    const uint8_t x = 'a' ^ 'b';
    const uint8_t expected[] = { uint8_t('a' ^ keys.xorKey[0]), uint8_t('b' ^ keys.xorKey[1]),
                                 uint8_t(x ^ keys.xorKey[0]), uint8_t(x ^ keys.xorKey[1]) };
    EXPECT_EQ(out, bytesOf(expected, 4));
    // Flipping the low bit makes the second byte decode to 'c' instead of 'b'. The plain bytes
    // then XOR to 2, while the check bytes still carry 3.
    out[1] = char(out[1] ^ 1);
    QByteArray plain;
    EXPECT_FALSE(XorScrambler::decode(out.constData(), out.size(), plain)) << "check bytes";
}

TEST_F(BodyCodec, M9FrameEdges)
{
    // 10 bytes: marker, mode, seed, and the check bytes K[0], K[1] of the unstepped decoding key.
    QByteArray frame = QByteArray("m90\x05\x01\x02\x03\x04", 8) + keys.m9DecodeKey.left(2);
    uint8_t out[16];
    // capacity goes in as the room in out and comes back as the length written, so it has to be
    // set again before each call.
    int capacity = sizeof out;
    EXPECT_EQ(m9Decode(u8(frame), frame.size(), out, &capacity), kM9Ok);
    EXPECT_EQ(capacity, 0);

    // A 9-byte XOR form that happens to start with "m90" is still XOR data.
    QByteArray plain(7, 'q');
    // XOR undoes itself, so these three bytes scramble to exactly "m90". With 7 plain bytes and 2
    // check bytes the result is 9 long, one short of the smallest M9 frame.
    for (int i = 0; i < 3; ++i)
        plain[i] = char("m90"[i] ^ keys.xorKey[size_t(i)]);
    QByteArray scrambled;
    ASSERT_TRUE(XorScrambler::encode(plain.constData(), plain.size(), scrambled));
    ASSERT_EQ(scrambled.left(3), "m90");
    ASSERT_EQ(scrambled.size(), 9);
    capacity = sizeof out;
    EXPECT_EQ(m9Decode(u8(scrambled), 9, out, &capacity), kM9Ok);
    EXPECT_EQ(bytesOf(out, capacity), plain);

    // 16 bytes less the 10 of framing leave 6 to write, which do not fit in 4.
    capacity = 4;
    EXPECT_EQ(m9Decode(u8(frame + "abcdef"), 16, out, &capacity), kM9NoRoom);
    capacity = 11;
    EXPECT_EQ(m9Encode(u8(plain), 2, out, &capacity), kM9NoRoom) << "needs n + 10";
    capacity = sizeof out;
    // The mode takes one byte of the frame, so 256 is out of range, and it is refused before the
    // null key text matters.
    EXPECT_EQ(_m9_encode(256, nullptr, u8(plain), 2, out, &capacity), kM9BadMode);
    EXPECT_EQ(m9Decode(nullptr, 4, out, &capacity), kM9BadInput);
    EXPECT_EQ(m8Decode(u8(plain), 1, out, &capacity), kM9BadInput);
}

TEST_F(BodyCodec, M9EncodingsDifferByTimeAndNeedTheServersKey)
{
    const QByteArray data("user data query body, longer than eight bytes");
    M9Codec first, second;
    ASSERT_EQ(first.encode(data.constData(), data.size()), kM9Ok);
    // The seed comes from the clock, and the test clock stands still by itself. Without this step
    // both frames would be equal.
    platform::Clock::advance(0.000321);
    ASSERT_EQ(second.encode(data.constData(), data.size()), kM9Ok);
    const QByteArray a = bytesOf(first.data(), first.length()), b = bytesOf(second.data(), second.length());
    EXPECT_EQ(a.size(), data.size() + 10);
    EXPECT_EQ(a.left(4), QByteArray("m90\x05"));
    EXPECT_NE(a, b);

    // Our decoder uses the decoding key text, so our own frames fail its check.
    M9Codec decoded;
    EXPECT_EQ(decoded.decode(a.constData(), a.size()), kM9BadCheck);
    // The server side reads both with the encoding key text.
    for (const QByteArray& frame : { a, b }) {
        uint8_t out[128];
        int capacity = sizeof out;
        ASSERT_EQ(_m9_decode(keys.m9EncodeKey.constData(), u8(frame), frame.size(), out, &capacity), kM9Ok);
        EXPECT_EQ(bytesOf(out, capacity), data);
        EXPECT_EQ(vqProtoHex({ "m9-decode", "encode", QString::fromLatin1(frame.toHex()) }), data);
    }
}

TEST_F(BodyCodec, PeerFramesMatchOurs)
{
    const QByteArray data("0123456789abcdefghij");
    M9Codec ours;
    ASSERT_EQ(ours.encode(data.constData(), data.size()), kM9Ok);
    const QByteArray frame = bytesOf(ours.data(), ours.length());
    // The seed is stored high byte first: 01 02 03 04 reads as 0x01020304. The first byte is
    // widened before the shift so that it cannot run into the sign bit of an int.
    const uint32_t seed = uint32_t(u8(frame)[4]) << 24 | u8(frame)[5] << 16 | u8(frame)[6] << 8 | u8(frame)[7];
    EXPECT_EQ(vqProtoHex({ "m9-encode", "encode", QString::fromLatin1(data.toHex()), "--seed", QString::number(seed) })
                  .toHex().toStdString(),
              frame.toHex().toStdString());

    // This seed is 0xFFEEDDCC, so each of its bytes has the top bit set and would show a sign
    // extension mistake.
    const QByteArray reply = vqProtoHex({ "m9-encode", "decode", QString::fromLatin1(data.toHex()), "--seed", "4293844428" });
    M9Codec decoded;
    ASSERT_EQ(decoded.decode(reply.constData(), reply.size()), kM9Ok);
    EXPECT_EQ(bytesOf(decoded.data(), decoded.length()), data);

    const QByteArray xorForm = vqProtoHex({ "xor-encode", QString::fromLatin1(data.toHex()) });
    ASSERT_EQ(decoded.decode(xorForm.constData(), xorForm.size()), kM9Ok) << "XOR fallback";
    EXPECT_EQ(bytesOf(decoded.data(), decoded.length()), data);
}

TEST_F(BodyCodec, WithoutKeysEveryCodecFails)
{
    // TearDown uninstalls once more, so uninstalling twice has to be harmless.
    ProtocolKeys::uninstall();
    QByteArray out;
    EXPECT_FALSE(XorScrambler::encode("ab", 2, out));
    M9Codec codec;
    EXPECT_EQ(codec.encode("ab", 2), kM9NoKeys);
    EXPECT_EQ(codec.decode("abcdefghijkl", 12), kM9NoKeys);
}

TEST(ProtocolKeys, MalformedValuesAreRejected)
{
    const char* good = "[ServerCodec]\nXorKey=0011223344556677\nM9DefaultKey=ABCDEFGHIJKLMNOP\n"
                       "M9DecodeKey=abcdefghijklmnop\nM9EncodeKey=0123456789ABCDEF\nM9Derive=01020304\n";
    struct Case { const char* name; const char* from; const char* to; };
    const Case cases[] = {
        { "short XOR key", "XorKey=0011223344556677", "XorKey=00112233" },
        { "XOR key not hex", "XorKey=0011223344556677", "XorKey=zz11223344556677" },
        { "short key text", "M9DecodeKey=abcdefghijklmnop", "M9DecodeKey=abc" },
        { "missing derivation bytes", "M9Derive=01020304\n", "" },
    };
    for (const Case& c : cases) {
        // Each case spoils one setting and leaves the others good, so the failure can only come
        // from that one.
        const QString text = QString::fromLatin1(good).replace(c.from, c.to);
        IniFile ini;
        ASSERT_TRUE(ini.parse(text.constData(), text.size()));
        ProtocolKeys keys;
        QString error;
        EXPECT_FALSE(ProtocolKeys::fromIni(ini, keys, &error)) << c.name;
        EXPECT_FALSE(error.isEmpty()) << c.name;
    }
    const QString text = QString::fromLatin1(good);
    IniFile ini;
    ini.parse(text.constData(), text.size());
    ProtocolKeys keys;
    ASSERT_TRUE(ProtocolKeys::fromIni(ini, keys));
    // The XOR key and the derivation bytes are read as hex pairs, but the M9 keys stay as text,
    // even when they look like hex.
    EXPECT_EQ(keys.xorKey[7], 0x77);
    EXPECT_EQ(keys.derive[3], 4);
    EXPECT_EQ(keys.m9EncodeKey, "0123456789ABCDEF");
}

} // namespace
