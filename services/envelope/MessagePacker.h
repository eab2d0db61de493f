#pragma once
#include <QByteArray>
#include <QString>
#include <cstdint>
#include <memory>

class Message;
class PackInfo;
class MobleInfo;
class LbsInfo;
class GpsInfo;
class UsItem;
class MobileInfo;
struct CellRecord;
struct GeoPosition;

// The settings manager's strings that PackInfo carries.
struct PackIdentity {
    QString sn;
    QString channel;
    QString browserType;
    QString browserMode;
};

// Builds and opens the 16-byte envelope around serialised messages: kind
// byte, compression flag, body encoding (plain, XOR scrambler, M9 codec) and
// one more byte, then 12 zero bytes. Stateless. Every failure is a false or
// null result; on a failed pack the output is untouched.
class MessagePacker {
public:
    static bool packUsQuery(const Message& message, QByteArray& out);
    static bool packStatsUpload(const Message& message, QByteArray& out);
    static bool packAppStoreRequest(const Message& message, QByteArray& out);
    static bool packUpgradeRequest(const Message& message, QByteArray& out);
    // kindCode is the safety message's kind code (140 or 142).
    static bool packSafeMessage(const Message& message, uint8_t kindCode, QByteArray& out);
    static bool packNaviIconRequest(const Message& message, QByteArray& out);
    static bool serializePlain(const Message& message, QByteArray& out);

    static bool unpackUsQueryReply(const QByteArray& data, Message& message);
    static bool unpackUpgradeReply(const QByteArray& data, Message& message);
    static bool unpackNaviIconReply(const QByteArray& data, Message& message);
    // replyKindCode is the reply message's kind code (141 for the URL-safety response).
    static bool unpackSafeMessage(const QByteArray& data, uint8_t replyKindCode, Message& message);
    static bool unpackAppStoreReply(const QByteArray& data, Message& message);

    // The resource data of an item, decoded and inflated as its flags say.
    static bool decodeUsItemData(const UsItem& item, QByteArray& out);
    // Inflates one complete gzip member; false on a decoder error, a cut-off
    // member or no output.
    static bool gunzip(const void* data, int length, QByteArray& out);
    // The resource message of that type id parsed from the bytes, or null.
    static std::unique_ptr<Message> createMessageForResourceType(int typeId, const void* data, int length);

    static void fillPackInfo(PackInfo& info, const PackIdentity& identity);
    static void fillMobleInfo(const MobileInfo& mobile, MobleInfo& info);
    static void fillLbsInfo(const CellRecord& cell, LbsInfo& info);
    static void fillGpsInfo(const GeoPosition& position, GpsInfo& info);
};
