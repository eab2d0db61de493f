/*
 * Turns messages into request envelopes and replies back into messages. An envelope is a 16-byte
 * header, whose first four bytes give the kind, followed by a body that may be encoded. The public
 * pack methods choose a RequestKind for pack, and the unpack methods a kind code and ReplyRule for
 * unpack; decodeUsItemData handles the payload inside a user-data item, with flags of its own.
 * gunzip is shared by both reading paths, and the fill methods copy client details into message
 * fields.
 */
#include "services/envelope/MessagePacker.h"

#include "net/codec/CUnZip.h"
#include "net/codec/M9Codec.h"
#include "net/codec/XorScrambler.h"
#include "services/envelope/ReplyLimit.h"
#include "services/mobile/MobileInfo.h"
#include "services/proto/ResourceMessages.h"

namespace {

constexpr int kHeaderSize = 16;

enum class Body { Plain, Xor, M9 };

struct RequestKind {
    uint8_t bytes[4];
    Body body;
};

constexpr RequestKind kUsQuery { { 0x5B, 0x00, 0x0B, 0xC6 }, Body::M9 };
constexpr RequestKind kStatsUpload { { 0x5D, 0x00, 0x0B, 0xCA }, Body::M9 };
constexpr RequestKind kUpgrade { { 0x5F, 0x00, 0x01, 0xCE }, Body::Xor };
constexpr RequestKind kNaviIcon { { 0x61, 0x00, 0x00, 0x00 }, Body::Plain };
constexpr RequestKind kAppStore { { 'A', 'S', 0x00, 0x01 }, Body::M9 };

// How a reply's header is checked and its body decoded.
enum class ReplyRule {
    M9WhenByte2Is1Or11, // user-data reply
    XorWhenByte2Set,    // upgrade, navigation icons, safety
    AppStore,           // "A" in byte 0 or "S" in byte 1; M9 when byte 3 is set; no gzip
};

// Serializes, encodes, then puts the header in front. out is assigned last, so it keeps its old
// content when a step fails.
bool pack(const Message& message, const RequestKind& kind, QByteArray& out)
{
    QByteArray plain;
    if (!message.serializeToBytes(plain))
        return false;
    QByteArray body;
    switch (kind.body) {
    case Body::Plain:
        body = plain;
        break;
    case Body::Xor:
        if (!XorScrambler::encode(plain.constData(), plain.size(), body))
            return false;
        break;
    case Body::M9: {
        M9Codec codec;
        if (codec.encode(plain.constData(), plain.size()) != VqCodec::kM9Ok)
            return false;
        // Copies the bytes, since codec is destroyed at the end of this case.
        body = QByteArray(reinterpret_cast<const char*>(codec.data()), codec.length());
        break;
    }
    }
    // Bytes 4 to 15 stay zero.
    QByteArray envelope(kHeaderSize, '\0');
    for (int i = 0; i < 4; ++i)
        envelope[i] = char(kind.bytes[i]);
    out = envelope + body;
    return true;
}

// out is assigned only after decoding, so body and out may be the same array, as decodeUsItemData
// passes them.
bool m9DecodeBody(const QByteArray& body, QByteArray& out)
{
    M9Codec codec;
    if (body.isEmpty() || codec.decode(body.constData(), body.size()) != VqCodec::kM9Ok)
        return false;
    out = QByteArray(reinterpret_cast<const char*>(codec.data()), codec.length());
    return true;
}

bool unpack(const QByteArray& data, int expectedKind, ReplyRule rule, Message& message)
{
    // A header with no body after it is refused, so 17 bytes is the least accepted; this also
    // makes reading bytes 0 to 3 valid.
    if (data.size() <= kHeaderSize)
        return false;
    // char may be signed; without the cast a header byte of 0x80 or more could come out negative
    // and match no kind code.
    const auto byte = [&](int i) { return uint8_t(data[i]); };
    if (rule == ReplyRule::AppStore ? (byte(0) != 'A' && byte(1) != 'S') : byte(0) != expectedKind)
        return false;

    const QByteArray body = data.mid(kHeaderSize);
    QByteArray decoded;
    bool ok = true;
    switch (rule) {
    case ReplyRule::M9WhenByte2Is1Or11:
        if (byte(2) == 0x01 || byte(2) == 0x0B)
            ok = m9DecodeBody(body, decoded);
        else
            decoded = body;
        break;
    case ReplyRule::XorWhenByte2Set:
        if (byte(2) != 0)
            ok = XorScrambler::decode(body.constData(), body.size(), decoded);
        else
            decoded = body;
        break;
    case ReplyRule::AppStore:
        if (byte(3) != 0)
            ok = m9DecodeBody(body, decoded);
        else
            decoded = body;
        break;
    }
    if (!ok)
        return false;
    // The encoding lies outside the gzip layer, so it has to come off first. A user-data reply
    // starting 5C 01 0B is M9-decoded, then inflated, then parsed; one starting 5C 00 00 is parsed
    // as it stands.
    if (rule != ReplyRule::AppStore && byte(1) != 0) {
        QByteArray inflated;
        if (!MessagePacker::gunzip(decoded.constData(), decoded.size(), inflated))
            return false;
        decoded = inflated;
    }
    if (decoded.isEmpty())
        return false;
    return message.parseFromBytes(decoded.constData(), decoded.size());
}

template <class T>
std::unique_ptr<Message> make() { return std::make_unique<T>(); }

void assignUtf8(PBBytes& field, const QString& text) { field.assign(text.toUtf8()); }

} // namespace

bool MessagePacker::packUsQuery(const Message& message, QByteArray& out) { return pack(message, kUsQuery, out); }
bool MessagePacker::packStatsUpload(const Message& message, QByteArray& out) { return pack(message, kStatsUpload, out); }
bool MessagePacker::packAppStoreRequest(const Message& message, QByteArray& out) { return pack(message, kAppStore, out); }
bool MessagePacker::packUpgradeRequest(const Message& message, QByteArray& out) { return pack(message, kUpgrade, out); }
bool MessagePacker::packNaviIconRequest(const Message& message, QByteArray& out) { return pack(message, kNaviIcon, out); }

bool MessagePacker::packSafeMessage(const Message& message, uint8_t kindCode, QByteArray& out)
{
    // Built per call because the kind byte comes from the caller; the body encoding is XOR
    // whatever the code.
    const RequestKind kind { { kindCode, 0x00, 0x01, 0x00 }, Body::Xor };
    return pack(message, kind, out);
}

bool MessagePacker::serializePlain(const Message& message, QByteArray& out)
{
    return message.serializeToBytes(out);
}

bool MessagePacker::unpackUsQueryReply(const QByteArray& data, Message& message)
{
    // A reply's kind is one above its request's: 0x5B is answered by 0x5C, 0x5F by 0x60 and 0x61
    // by 0x62.
    return unpack(data, 0x5C, ReplyRule::M9WhenByte2Is1Or11, message);
}

bool MessagePacker::unpackUpgradeReply(const QByteArray& data, Message& message)
{
    return unpack(data, 0x60, ReplyRule::XorWhenByte2Set, message);
}

bool MessagePacker::unpackNaviIconReply(const QByteArray& data, Message& message)
{
    return unpack(data, 0x62, ReplyRule::XorWhenByte2Set, message);
}

bool MessagePacker::unpackSafeMessage(const QByteArray& data, uint8_t replyKindCode, Message& message)
{
    return unpack(data, replyKindCode, ReplyRule::XorWhenByte2Set, message);
}

bool MessagePacker::unpackAppStoreReply(const QByteArray& data, Message& message)
{
    // The AppStore rule looks for letters instead of a kind code, so the -1 is not used.
    return unpack(data, -1, ReplyRule::AppStore, message);
}

bool MessagePacker::decodeUsItemData(const UsItem& item, QByteArray& out)
{
    if (item.res_data.empty())
        return false;
    QByteArray data = item.res_data.toByteArray();
    // Undoes the M9 encoding before the gzip layer, the same order as in unpack. A failure in
    // either step leaves out untouched.
    if (item.enc_flag != 0 && !m9DecodeBody(data, data))
        return false;
    if (item.zip_flag != 0)
        return gunzip(data.constData(), data.size(), out);
    out = data;
    return true;
}

bool MessagePacker::gunzip(const void* data, int length, QByteArray& out)
{
    // A gzip member has a header of at least 10 bytes and an 8-byte trailer, so fewer than 19
    // bytes cannot hold compressed data.
    if (!data || length < 19)
        return false;
    auto unzip = CUnZip::create();
    if (!unzip)
        return false;
    unzip->append(data, length);
    QByteArray inflated;
    // Output is collected through a scratch buffer as large as the input. The limit is checked
    // before each append, so inflated never exceeds it, and the sum is 64-bit to keep it from
    // overflowing an int.
    QByteArray scratch(length, '\0');
    const int64_t limit = serverReplyLimit();
    for (;;) {
        const int n = unzip->read(scratch.data(), 0, length);
        if (n == 0)
            return false; // corrupt data: what came before it is not trusted
        if (n < 0)
            break;
        if (inflated.size() + int64_t(n) > limit)
            return false; // a small member must not inflate into any size
        inflated.append(scratch.constData(), n);
    }
    // A member cut off before its final block is a failure, not a short body.
    if (!unzip->isComplete() || inflated.isEmpty())
        return false;
    out = inflated;
    return true;
}

// Maps a resource type id to its message class and parses the bytes into it. An unknown id and
// bytes that do not parse both give null, so the caller cannot tell them apart from the result.
std::unique_ptr<Message> MessagePacker::createMessageForResourceType(int typeId, const void* data, int length)
{
    std::unique_ptr<Message> message;
    switch (typeId) {
    case 0: message = make<Xhtml2>(); break;
    case 1: message = make<SideBar>(); break;
    case 2: message = make<SearchSite>(); break;
    case 4: message = make<NewDownloadAd>(); break;
    case 5: message = make<VqParam>(); break;
    case 6: message = make<ResList>(); break;
    case 7: message = make<CmdDef>(); break;
    case 8: message = make<ResAppStore>(); break;
    case 9: message = make<UnMessages>(); break;
    case 10: message = make<AsMsgCounts>(); break;
    case 11: message = make<XqMsg>(); break;
    case 12: message = make<sl>(); break;
    case 13: message = make<PubParamData>(); break;
    default: return nullptr; // 3 and every other id name no class
    }
    if (!message->parseFromBytes(data, length))
        return nullptr;
    return message;
}

// Only sn, ch, btype and bmode come from identity; the other fields set here are constants, ver
// among them, and change only by editing this method.
void MessagePacker::fillPackInfo(PackInfo& info, const PackIdentity& identity)
{
    assignUtf8(info.sn, identity.sn);
    info.fr.assign("ipad");
    info.ver.assign("1.0.0.102");
    info.bid.assign("999");
    info.pfid.assign("43");
    info.bseq.assign("11092713");
    assignUtf8(info.ch, identity.channel);
    info.prd.assign("Brisenda");
    info.lang.assign("zh-cn");
    assignUtf8(info.btype, identity.browserType);
    assignUtf8(info.bmode, identity.browserMode);
    info.pver.assign("3.1");
}

void MessagePacker::fillMobleInfo(const MobileInfo& mobile, MobleInfo& info)
{
    assignUtf8(info.imei, mobile.deviceIdentifier());
    assignUtf8(info.ua, mobile.modelText());
    info.width = mobile.width();
    info.height = mobile.height();
    assignUtf8(info.imsi, mobile.subscriberId());
    assignUtf8(info.sms_no, mobile.phoneNumber());
}

void MessagePacker::fillLbsInfo(const CellRecord& cell, LbsInfo& info)
{
    // Both codes stay text, which keeps leading zeros: an mnc of 01 does not turn into 1.
    assignUtf8(info.mnc, cell.mnc);
    assignUtf8(info.mcc, cell.mcc);
    info.lac = cell.lac;
    info.cid1 = cell.cid;
}

void MessagePacker::fillGpsInfo(const GeoPosition& position, GpsInfo& info)
{
    info.lat = position.latitude;
    info.lon = position.longitude;
}
