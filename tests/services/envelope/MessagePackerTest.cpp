/*
 * Checks how messages become request bodies and how reply bodies become messages again. A request
 * is a 16-byte header followed by the encoded message, which is sent plain, in XOR form or as an
 * M9 frame; a reply may also be gzipped. The test peer opens what the packer builds and builds
 * what the packer opens, so neither side is tested only against itself. Further tests cover
 * unpacking limits, the choice of message class by resource id, stored item data and the client
 * details put into queries. The fixture must have installed the keys before the encoded forms
 * work.
 */
#include "services/envelope/MessagePacker.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/ResourceMessages.h"
#include "tests/services/envelope/KeysFixture.h"
#include "tests/services/proto/MessageSamples.h"
#include "tests/services/proto/VqProtoPeer.h"

#include <functional>
#include <zlib.h>
#include <typeinfo>

namespace {

using Packer = KeysFixture;

QString hexOf(const QByteArray& b) { return QString::fromLatin1(b.toHex()); }

// One kind of request: how to pack it, which peer operation opens it, and what its size and header
// must be.
struct PackCase {
    const char* name;
    const char* peerOp; // how the test peer opens it
    std::function<bool(const Message&, QByteArray&)> pack;
    // The first four of the 16 header bytes; the other twelve are zero for every kind.
    QByteArray head;
    int extra; // body bytes beyond the encoding
};

// The extra count tells the body form: 10 for an M9 frame, 2 for the XOR check bytes, 0 for a
// plain body. The test of empty encodings relies on 10 meaning M9, so a new row has to keep to
// this.
const std::vector<PackCase>& packCases()
{
    // The safety packer takes the kind as an argument, so lambdas bind it: 140 gives the header
    // byte 8C and 142 gives 8E. The app-center header starts with the letters A and S (41 53)
    // instead of a kind number.
    static const std::vector<PackCase> cases = {
        { "user-data query", "usquery", MessagePacker::packUsQuery, QByteArray::fromHex("5B000BC6"), 10 },
        { "statistics upload", "stats", MessagePacker::packStatsUpload, QByteArray::fromHex("5D000BCA"), 10 },
        { "app-center request", "appstore", MessagePacker::packAppStoreRequest, QByteArray::fromHex("41530001"), 10 },
        { "upgrade request", "upgrade", MessagePacker::packUpgradeRequest, QByteArray::fromHex("5F0001CE"), 2 },
        { "URL-safety request", "safe140",
          [](const Message& m, QByteArray& out) { return MessagePacker::packSafeMessage(m, 140, out); },
          QByteArray::fromHex("8C000100"), 2 },
        { "download-safety request", "safe142",
          [](const Message& m, QByteArray& out) { return MessagePacker::packSafeMessage(m, 142, out); },
          QByteArray::fromHex("8E000100"), 2 },
        { "navigation-icon request", "naviicon", MessagePacker::packNaviIconRequest, QByteArray::fromHex("61000000"), 0 },
    };
    return cases;
}

TEST_F(Packer, EveryRequestKindHasItsHeaderAndOpensAtThePeer)
{
    MarloParam query;
    fillSample(query, "MarloParam");
    const QByteArray plain = encoded(query);
    for (const PackCase& c : packCases()) {
        QByteArray out;
        ASSERT_TRUE(c.pack(query, out)) << c.name;
        EXPECT_EQ(out.left(4).toHex(), c.head.toHex()) << c.name;
        EXPECT_EQ(out.mid(4, 12), QByteArray(12, '\0')) << c.name;
        EXPECT_EQ(out.size(), 16 + plain.size() + c.extra) << c.name;
        // The peer must get back exactly the encoding that went in. Both sides are compared as hex
        // so that a mismatch prints readably.
        EXPECT_EQ(vqProtoHex({ "open-request", c.peerOp, hexOf(out) }).toHex().toStdString(), plain.toHex().toStdString())
            << c.name;
    }
}

TEST_F(Packer, EmptyEncodings)
{
    SideBar empty; // only repeated fields: encodes to nothing
    for (const PackCase& c : packCases()) {
        QByteArray out("untouched");
        const bool ok = c.pack(empty, out);
        // M9 kinds refuse an empty body and leave the output alone. The XOR kinds still send their
        // two check bytes, 18 bytes in all, and the plain kind sends the bare 16-byte header.
        if (c.extra == 10) {
            EXPECT_FALSE(ok) << c.name << ": the M9 codec takes no empty body";
            EXPECT_EQ(out, "untouched") << c.name;
        } else {
            ASSERT_TRUE(ok) << c.name;
            EXPECT_EQ(out.size(), 16 + c.extra) << c.name;
        }
    }
}

// Replies the test peer builds, opened by our packer.
TEST_F(Packer, RepliesFromThePeerOpen)
{
    UsData reply;
    fillSample(reply, "UsData");
    const QString body = hexOf(encoded(reply));
    struct Case {
        const char* name;
        QStringList peer;
        std::function<bool(const QByteArray&, Message&)> unpack;
    };
    // 141 is the reply to request 140; binding it here gives the function the same signature as
    // the other unpackers.
    const auto safe = [](const QByteArray& d, Message& m) { return MessagePacker::unpackSafeMessage(d, 141, m); };
    // The first peer word names the reply kind and the rest are options. The XOR row for user data
    // uses a reply kind that normally carries M9, so it reaches the XOR form through the M9
    // decoder's fallback.
    const Case cases[] = {
        { "user data, M9 and gzip", { "usquery", "--enc", "m9", "--gzip" }, MessagePacker::unpackUsQueryReply },
        { "user data, XOR through the M9 fallback", { "usquery", "--enc", "xor" }, MessagePacker::unpackUsQueryReply },
        { "user data, plain", { "usquery" }, MessagePacker::unpackUsQueryReply },
        { "upgrade, XOR and gzip", { "upgrade", "--enc", "xor", "--gzip" }, MessagePacker::unpackUpgradeReply },
        { "navigation icons, plain and gzip", { "naviicon", "--gzip" }, MessagePacker::unpackNaviIconReply },
        { "URL safety, XOR", { "safe141", "--enc", "xor" }, safe },
        { "app center, M9", { "appstore", "--enc", "m9" }, MessagePacker::unpackAppStoreReply },
        { "app center, plain", { "appstore" }, MessagePacker::unpackAppStoreReply },
    };
    for (const Case& c : cases) {
        // The body goes between the kind and the options, for example: make-reply usquery <hex>
        // --enc m9 --gzip.
        QStringList args { "make-reply", c.peer.first(), body };
        args += c.peer.mid(1);
        const QByteArray data = vqProtoHex(args);
        // An empty answer means the peer built nothing, which should not be reported as a packer
        // failure.
        ASSERT_FALSE(data.isEmpty()) << c.name;
        UsData opened;
        ASSERT_TRUE(c.unpack(data, opened)) << c.name;
        // Encoding the opened message again compares all the encoded fields at once.
        EXPECT_EQ(hexOf(encoded(opened)), body) << c.name;
    }
}

TEST_F(Packer, RejectedReplies)
{
    KeyValue value;
    value.key.assign("k");
    const QByteArray body = encoded(value);
    // Builds a reply by hand: four header bytes from hex, twelve zero bytes, then the body.
    const auto reply = [&](const char* head, const QByteArray& b) { return QByteArray::fromHex(head) + QByteArray(12, '\0') + b; };
    // Header byte 0 is the kind, byte 1 the gzip flag and byte 2 the body form: 0 plain, 1 XOR, 0B
    // M9. A reply kind is one above its request, as in 5B and 5C or 5F and 60. App-center replies
    // have their letters in the first two bytes instead.
    struct Case { const char* name; QByteArray data; std::function<bool(const QByteArray&, Message&)> unpack; };
    // Each row breaks one rule. The 20 added bytes make the non-gzip body long enough that its
    // length alone is no reason to refuse it. The two bare key bytes are a valid XOR form of
    // nothing, so that row fails for being empty and not for its check bytes. 0A 05 announces a
    // field of five bytes that do not follow.
    const Case cases[] = {
        { "exactly 16 bytes", reply("5C000000", ""), MessagePacker::unpackUsQueryReply },
        { "wrong kind", reply("5D000000", body), MessagePacker::unpackUsQueryReply },
        { "request kind as reply", reply("5F000000", body), MessagePacker::unpackUpgradeReply },
        { "gzip flag on a body that is not gzip", reply("60010000", body + QByteArray(20, 'x')), MessagePacker::unpackUpgradeReply },
        { "XOR check bytes wrong", reply("62000100", body), MessagePacker::unpackNaviIconReply },
        { "M9 check bytes wrong", reply("5C000B00", QByteArray("m90\x05\0\0\0\0zz", 10)), MessagePacker::unpackUsQueryReply },
        { "empty decoded body", reply("62000100", QByteArray(reinterpret_cast<const char*>(keys.xorKey.data()), 2)),
          MessagePacker::unpackNaviIconReply },
        { "neither A nor S", reply("42540000", body), MessagePacker::unpackAppStoreReply },
        { "safety reply kind of the request", reply("8C000000", body),
          [](const QByteArray& d, Message& m) { return MessagePacker::unpackSafeMessage(d, 141, m); } },
        { "body that does not parse", reply("5C000000", QByteArray::fromHex("0A05")), MessagePacker::unpackUsQueryReply },
    };
    for (const Case& c : cases) {
        KeyValue opened;
        EXPECT_FALSE(c.unpack(c.data, opened)) << c.name;
    }
}

TEST_F(Packer, AppCenterReplyNeedsOnlyOneOfItsLetters)
{
    KeyValue value;
    value.key.assign("app");
    const QByteArray body = encoded(value);
    // Either A in byte 0 or S in byte 1 is enough. For this kind byte 1 is a letter and no gzip
    // flag, so 41FF0000 still opens as a plain body.
    for (const char* head : { "41000000", "41FF0000", "00530000", "7F530000", "41530000" }) {
        KeyValue opened;
        EXPECT_TRUE(MessagePacker::unpackAppStoreReply(QByteArray::fromHex(head) + QByteArray(12, '\0') + body, opened)) << head;
        EXPECT_TRUE(opened.key == "app") << head;
    }
}

TEST_F(Packer, ResourceTypes)
{
    // The index is the resource type id. Id 3 has no message class, and the loop below has to
    // cover as many ids as there are entries here.
    const char* classOf[] = { "Xhtml2", "SideBar", "SearchSite", nullptr, "NewDownloadAd", "VqParam", "ResList",
                              "CmdDef", "ResAppStore", "UnMessages", "AsMsgCounts", "XqMsg", "sl", "PubParamData" };
    for (int id = 0; id < 14; ++id) {
        if (!classOf[id]) {
            EXPECT_EQ(MessagePacker::createMessageForResourceType(id, "", 0), nullptr) << id;
            continue;
        }
        // cls keeps a pointer into the class table after the loop, so the table must outlive it.
        // It stays null when no class has the name, which the assertion catches.
        const MessageClass* cls = nullptr;
        for (const MessageClass& c : allMessageClasses())
            if (std::string(c.name) == classOf[id])
                cls = &c;
        ASSERT_NE(cls, nullptr);
        auto sample = cls->create();
        fillSample(*sample, cls->name);
        const QByteArray bytes = encoded(*sample);
        auto made = MessagePacker::createMessageForResourceType(id, bytes.constData(), bytes.size());
        ASSERT_NE(made, nullptr) << id;
        // typeid compares the run-time classes; equal bytes alone would not prove the class, since
        // two classes can encode alike.
        EXPECT_EQ(typeid(*made), typeid(*sample)) << id;
        EXPECT_EQ(encoded(*made), bytes) << id;
        // 0A 7F promises a field of 127 bytes and then ends, so no class may accept it.
        EXPECT_EQ(MessagePacker::createMessageForResourceType(id, "\x0A\x7F", 2), nullptr) << id << ": garbage";
    }
    // 14 is the first id past the table, and negative ids must not be used as an index.
    for (int id : { 14, -1, 1000 })
        EXPECT_EQ(MessagePacker::createMessageForResourceType(id, "", 0), nullptr) << id;
}

// Gets a gzip member from the peer: this reply kind has a plain body, so cutting off the 16 header
// bytes leaves only the gzip data.
QByteArray gzipped(const QByteArray& plain)
{
    const QByteArray reply = vqProtoHex({ "make-reply", "naviicon", hexOf(plain), "--gzip" });
    return reply.mid(16);
}

TEST_F(Packer, Gunzip)
{
    const QByteArray plain = QByteArray("resource text ").repeated(200);
    const QByteArray member = gzipped(plain);
    QByteArray out;
    ASSERT_TRUE(MessagePacker::gunzip(member.constData(), member.size(), out));
    EXPECT_EQ(out, plain);

    struct Case { const char* name; QByteArray data; };
    QByteArray corrupt = member;
    // The deflate data starts after the 10-byte gzip header. 07 is binary 111: the low bit marks
    // the final block and the next two give type 3, which deflate reserves.
    corrupt[10] = char(0x07); // block type 3
    // A gzip header and trailer take 18 bytes together, so the first case has no room for data.
    // The 40 bytes of x are long enough but lack the gzip signature.
    const Case failing[] = {
        { "18 bytes", member.left(18) },
        { "cut before its final block", member.left(member.size() / 2) },
        { "corrupt deflate data", corrupt },
        { "not gzip", QByteArray(40, 'x') },
    };
    for (const Case& c : failing) {
        // The marker text shows that the output is replaced only on success, even when inflating
        // fails halfway.
        QByteArray result("untouched");
        EXPECT_FALSE(MessagePacker::gunzip(c.data.constData(), c.data.size(), result)) << c.name;
        EXPECT_EQ(result, "untouched") << c.name;
    }
}

// A gzip member of the bytes, made with zlib here.
QByteArray gzipOf(const QByteArray& plain)
{
    z_stream z {};
    // 31 is the largest window, 15, plus 16, which asks zlib for a gzip header and trailer instead
    // of its own.
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 31, 9, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. With that much room a single deflate call with
    // Z_FINISH completes the member.
    QByteArray out(int(deflateBound(&z, uLong(plain.size()))), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.constData()));
    z.avail_in = uInt(plain.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(int(z.total_out));
    deflateEnd(&z);
    return out;
}

TEST_F(Packer, GunzipStopsAtTheReplyLimit)
{
    // Without a settings manager the limit is 8 MiB; a few kilobytes of
    // gzip must not inflate past it.
    const QByteArray over = gzipOf(QByteArray(8 * 1024 * 1024 + 1, '\0'));
    // Zeros shrink about a thousandfold, so the input is small and only the inflated size can be
    // the reason for refusal.
    ASSERT_LT(over.size(), 20000);
    QByteArray out("untouched");
    EXPECT_FALSE(MessagePacker::gunzip(over.constData(), over.size(), out));
    EXPECT_EQ(out, "untouched");
    // Exactly 8388608 bytes still pass; one more, as above, does not.
    const QByteArray fits = gzipOf(QByteArray(8 * 1024 * 1024, '\0'));
    ASSERT_TRUE(MessagePacker::gunzip(fits.constData(), fits.size(), out));
    EXPECT_EQ(out.size(), 8 * 1024 * 1024);
}

TEST_F(Packer, DecodeUsItemData)
{
    const QByteArray plain = QByteArray("item data ").repeated(10);
    const QByteArray zipped = gzipped(plain);
    const QByteArray m9 = vqProtoHex({ "m9-encode", "decode", hexOf(plain) });
    // The data is gzipped first and encoded second, so decoding has to undo M9 before it inflates.
    const QByteArray m9Zipped = vqProtoHex({ "m9-encode", "decode", hexOf(zipped) });
    const QByteArray xorForm = vqProtoHex({ "xor-encode", hexOf(plain) });
    struct Case { const char* name; int enc; int zip; QByteArray data; bool ok; };
    // The encoding flag covers both M9 frames and the XOR form. Plain data with that flag has no
    // M9 marker, so it is taken as XOR data and fails the check bytes. Empty data is refused even
    // with both flags off.
    const Case cases[] = {
        { "plain", 0, 0, plain, true },
        { "gzip", 0, 1, zipped, true },
        { "M9", 1, 0, m9, true },
        { "M9 then gzip", 1, 1, m9Zipped, true },
        { "stored XOR form", 1, 0, xorForm, true },
        { "empty", 0, 0, QByteArray(), false },
        { "M9 flag on plain data", 1, 0, plain, false },
        { "gzip flag on plain data", 0, 1, plain, false },
    };
    for (const Case& c : cases) {
        UsItem item;
        item.enc_flag = c.enc;
        item.zip_flag = c.zip;
        item.res_data.assign(c.data);
        QByteArray out;
        EXPECT_EQ(MessagePacker::decodeUsItemData(item, out), c.ok) << c.name;
        if (c.ok) {
            EXPECT_EQ(out, plain) << c.name;
        }
    }
}

// An environment with constant answers, so the client fields can be compared with known text. The
// screen size is dropped because the test reads it from the message instead.
class FixedEnvironment : public IMobileEnvironment {
public:
    QString deviceIdentifier() const override { return "0123456789abcdef0123456789"; }
    QString deviceMachineName() const override { return "Tablet2,1"; }
    QString clientModelText() const override { return stored; }
    void setClientModelText(const QString& model) override { stored = model; }
    void setClientScreenSize(int, int) override { }
    QString stored;
};

TEST_F(Packer, FillsClientInformation)
{
    PackInfo pack;
    // Only the serial, channel, btype and bmode come from the caller; the other values checked
    // below are supplied by the packer. The channel is not ASCII, to show that it is written as
    // UTF-8.
    MessagePacker::fillPackInfo(pack, { "sn-1", QString::fromUtf8("渠道"), "bt", "" });
    EXPECT_TRUE(pack.sn == "sn-1");
    EXPECT_TRUE(pack.fr == "ipad");
    EXPECT_TRUE(pack.ver == "1.0.0.102");
    EXPECT_TRUE(pack.bid == "999");
    EXPECT_TRUE(pack.pfid == "43");
    EXPECT_TRUE(pack.bseq == "11092713");
    EXPECT_EQ(pack.ch.toByteArray(), QString::fromUtf8("渠道").toUtf8());
    EXPECT_TRUE(pack.prd == "Brisenda");
    EXPECT_TRUE(pack.lang == "zh-cn");
    EXPECT_TRUE(pack.btype == "bt");
    EXPECT_TRUE(pack.bmode.empty());
    EXPECT_TRUE(pack.pver == "3.1");

    FixedEnvironment environment;
    // The size is sent in pixels: 768 by 1024 at scale 2 gives 1536 by 2048.
    MobileInfo mobile(environment, ScreenMetrics(ScreenFrame { 768, 1024, 2.0 }));
    MarloParam query;
    MessagePacker::fillMobleInfo(mobile, query.mobile_info);
    MessagePacker::fillLbsInfo(mobile.cell(), query.lbs_info);
    MessagePacker::fillGpsInfo(mobile.position(), query.gps_info);
    EXPECT_TRUE(query.mobile_info.imei == "0123456789abcdef0123456789");
    EXPECT_TRUE(query.mobile_info.ua == "Tablet2,1");
    EXPECT_EQ(query.mobile_info.width, 1536);
    EXPECT_EQ(query.mobile_info.height, 2048);
    EXPECT_TRUE(query.mobile_info.imsi.empty());
    EXPECT_TRUE(query.lbs_info.mnc == "0");
    EXPECT_TRUE(query.lbs_info.mcc == "0");
    EXPECT_EQ(query.lbs_info.lac, 0);
    EXPECT_EQ(query.gps_info.lat, 0);
    EXPECT_EQ(query.gps_info.lon, 0);
}

} // namespace
