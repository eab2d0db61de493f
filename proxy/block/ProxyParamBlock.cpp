/*
 * Builds a block of tagged binary parameters and writes it in a fixed tag order. A block holds
 * only its own fields; tags it lacks are taken from a defaults block, normally the shared one made
 * from the client's identity values. Numbers are kept as decimal text until they are written, and
 * the bit setters start from the block's own value or else the default one. A field's type picks
 * the function that writes it.
 */
#include "proxy/block/ProxyParamBlock.h"

#include <QtEndian>

// The order of the full form, ended by 0. A tag missing from the list is not written, even when
// the block holds it.
const uint8_t ProxyParamBlock::kOrderA[] = {
    0x05, 0x04, 0x0F, 0xA0, 0xD0, 0xA1, 0xD1, 0xA3, 0x70, 0x71, 0xA4, 0xD2, 0xD3,
    0xD4, 0xD5, 0xD7, 0xA5, 0xD6, 0xA6, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0x60, 0x61,
    0x12, 0x41, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x13, 0x14, 0x15, 0x43, 0x62, 0x44, 0};
// The short form's order leaves out, among others, 0xA0, 0xA4 and the key and value pairs under
// 0x12.
const uint8_t ProxyParamBlock::kOrderB[] = {
    0x05, 0x04, 0xA1, 0xD3, 0xD4, 0xD7, 0xA5, 0xD6, 0xA6, 0xA7, 0xAA, 0xAC, 0x60,
    0x61, 0x41, 0xB1, 0xB2, 0xB3, 0xB4, 0xB5, 0x13, 0x14, 0x15, 0x43, 0x62, 0x44, 0};

namespace {

// The index of a name is the number written for it, so entries must keep their places.
const char* const kPlatforms[] = {"Unknown", "java", "dwjava", "sis", "linux", "ppc", "sp", "brew",
    "mtk", "gphone", "zhanxun", "iphone", "symbian", "wince", "android", "bb", "bada", "sky", "wm",
    "brisenda"};
// Bounds the search in platformNumber and must equal the number of names above.
constexpr int kPlatformCount = 20;

// Stand-ins for identity values a run has not been given.
const char kSerialStandIn[] = "00-000000000-brisenda";
const char kImsiStandIn[] = "00000000000";
const char kImeiStandIn[] = "00000000-0000-0000-0000-000000000000";

// Decimal text as a 32-bit pattern: signed values and (for what setBit
// stores) unsigned ones above the signed range; 0 when it does not parse.
uint32_t parseNumber(const QString& text)
{
    bool ok = false;
    const qlonglong v = text.toLongLong(&ok);
    // The range covers both readings of 32 bits: "-1" and "4294967295" both give 0xFFFFFFFF. With
    // a signed limit, a number with bit 31 set would be written as 0.
    if (!ok || v < INT32_MIN || v > qlonglong(UINT32_MAX))
        return 0;
    return uint32_t(v);
}

// Highest byte first: 320 in two bytes is 01 40. Bits above the width are dropped, so 300 in one
// byte becomes 2C.
void putInt(QByteArray& out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; --i)
        out.append(char((v >> (8 * i)) & 0xFF));
}

// Length, then the low byte of each UTF-16 unit.
bool putText(QByteArray& out, const QString& text, int lengthBytes)
{
    // Only the two-byte length is checked. A refusal comes after the caller has already added the
    // tag, which is why serializeInOrder works on a buffer of its own.
    if (lengthBytes == 2 && text.size() > ProxyParamBlock::kMaxTextUnits)
        return false;
    putInt(out, uint32_t(text.size()), lengthBytes);
    const int at = out.size();
    out.resize(at + text.size());
    char* p = out.data() + at;
    for (const QChar c : text)
        *p++ = char(c.unicode() & 0xFF);
    return true;
}

using Writer = bool (*)(QByteArray&, uint8_t, const QStringList&);

bool writeNone(QByteArray&, uint8_t, const QStringList&) { return true; }

template<int Bytes>
bool writeNumber(QByteArray& out, uint8_t tag, const QStringList& values)
{
    // Each value gets its own tag; an empty list writes nothing.
    for (const QString& v : values) {
        out.append(char(tag));
        putInt(out, parseNumber(v), Bytes);
    }
    return true;
}

template<int LengthBytes>
bool writeText(QByteArray& out, uint8_t tag, const QStringList& values)
{
    for (const QString& v : values) {
        out.append(char(tag));
        if (!putText(out, v, LengthBytes))
            return false;
    }
    return true;
}

bool writePairs(QByteArray& out, uint8_t tag, const QStringList& values)
{
    // The tag is repeated before every pair, and a last key without a value is skipped. "pfid" and
    // "28" give the tag, 00 04, the key, 00 02, the value.
    for (int i = 0; i + 1 < values.size(); i += 2) {
        out.append(char(tag));
        if (!putText(out, values[i], 2) || !putText(out, values[i + 1], 2))
            return false;
    }
    return true;
}

// Indexed by field type, so the order must agree with the type constants, and serializeInOrder
// must check the range first.
const Writer kWriters[7] = {writeNone, writeNumber<1>, writeNumber<2>, writeNumber<4>, writeText<2>, writePairs, writeText<4>};

QString orDefault(const QString& value, const char* standIn)
{
    return value.isEmpty() ? QString::fromLatin1(standIn) : value;
}

} // namespace

ProxyParamBlock::ProxyParamBlock()
    : ProxyParamBlock(&defaults())
{
}

// With null defaults there is no fallback, and tags the block lacks are left out. m_sn is taken
// once here; a later add of 0xA1 does not change it.
ProxyParamBlock::ProxyParamBlock(const ProxyParamBlock* defaults)
    : m_defaults(defaults)
    , m_sn(defaults ? defaults->firstValue(0xA1) : QString())
{
}

// The defaults block is its own fallback, so a missing tag stays missing. The fields must be
// filled before m_sn is read from them.
ProxyParamBlock::ProxyParamBlock(DefaultsTag, const ProxyClientDefaults& client)
    : m_defaults(this)
    , m_isDefaults(true)
{
    fillDefaults(client);
    m_sn = firstValue(0xA1);
}

// The settings are read at the first call only, so identity values published later do not reach
// this block.
const ProxyParamBlock& ProxyParamBlock::defaults()
{
    // Made once, on the first request of the run, and never freed.
    static const ProxyParamBlock* block = makeDefaults(ProxyClientDefaults::fromSettings()).release();
    return *block;
}

std::unique_ptr<ProxyParamBlock> ProxyParamBlock::makeDefaults(const ProxyClientDefaults& client)
{
    return std::unique_ptr<ProxyParamBlock>(new ProxyParamBlock(DefaultsTag(), client));
}

// An empty name gives 5 and an unlisted one 19, the same as "brisenda". Case is ignored: "Android"
// gives 14. The search starts at 1, so "Unknown" also ends at 19.
int ProxyParamBlock::platformNumber(const QString& name)
{
    if (name.isEmpty())
        return 5;
    for (int i = 1; i < kPlatformCount; ++i) {
        if (name.compare(QLatin1String(kPlatforms[i]), Qt::CaseInsensitive) == 0)
            return i;
    }
    return 19;
}

void ProxyParamBlock::fillDefaults(const ProxyClientDefaults& c)
{
    add(0x04, Byte, QStringLiteral("2"));
    add(0x0F, Byte, QStringLiteral("0"));
    add(0xA0, Text, orDefault(c.version, "8.0.0.1"));
    add(0xD0, Byte, QString::number(platformNumber(c.platformName)));
    add(0xA1, Text, orDefault(c.serial, kSerialStandIn));
    add(0xD1, Byte, QStringLiteral("0"));
    add(0xA3, Text, orDefault(c.imsi, kImsiStandIn));
    add(0x70, Short, QString::number(c.screenWidth > 0 ? c.screenWidth : 240));
    add(0x71, Short, QString::number(c.screenHeight > 0 ? c.screenHeight : 320));
    add(0xA4, Text, orDefault(c.userAgent, "Brisenda MARLO8.0"));
    add(0xD2, Byte, QStringLiteral("15"));
    add(0xD3, Byte, QStringLiteral("74"));
    add(0xD4, Byte, QStringLiteral("3"));
    add(0xD5, Byte, QStringLiteral("65"));
    add(0xD6, Byte, QStringLiteral("0"));
    // These are present with an empty text, so the tag and a zero length are still written.
    for (uint8_t tag : {0xA6, 0xA7, 0xAA, 0xAB})
        add(tag, Text, QString(""));
    addPair(0x12, Pairs, QStringLiteral("bid"), orDefault(c.bid, "999"));
    appendPair(0x12, Pairs, QStringLiteral("pfid"), orDefault(c.pfid, "28"));
    appendPair(0x12, Pairs, QStringLiteral("bseq"), orDefault(c.bseq, "08062908"));
    appendPair(0x12, Pairs, QStringLiteral("imei"), orDefault(c.imei, kImeiStandIn));
    appendPair(0x12, Pairs, QStringLiteral("prd"), orDefault(c.prd, "Brisenda"));
    appendPair(0x12, Pairs, QStringLiteral("btype"), orDefault(c.btype, "VQ"));
    appendPair(0x12, Pairs, QStringLiteral("bmode"), orDefault(c.bmode, "WWW"));
    appendPair(0x12, Pairs, QStringLiteral("pver"), orDefault(c.pver, "3.1"));
    // The channel has no built-in value; without one its pair is left out.
    if (!c.channel.isEmpty())
        appendPair(0x12, Pairs, QStringLiteral("ch"), c.channel);
    add(0x41, Int, QStringLiteral("126"));
}

void ProxyParamBlock::add(uint8_t tag, int type, const QString& value)
{
    // Replaces all earlier values of the tag. The key is the tag as a signed byte, 0xA1 becoming
    // -95, so every lookup needs the same cast; the field keeps the unsigned tag for writing.
    m_fields[int8_t(tag)] = ProxyParamField {tag, type, QStringList {value}};
}

void ProxyParamBlock::addPair(uint8_t tag, int type, const QString& key, const QString& value)
{
    m_fields[int8_t(tag)] = ProxyParamField {tag, type, QStringList {key, value}};
}

// Looks only at this block's own fields. On a block that lacks the tag, the new field hides the
// whole default list when written, so the default pairs are not merged in. An existing field keeps
// its type.
void ProxyParamBlock::appendPair(uint8_t tag, int type, const QString& key, const QString& value)
{
    auto it = m_fields.find(int8_t(tag));
    if (it == m_fields.end()) {
        addPair(tag, type, key, value);
        return;
    }
    it->second.values << key << value;
}

QString ProxyParamBlock::firstValue(uint8_t tag) const
{
    const ProxyParamField* f = field(tag);
    return f && !f->values.isEmpty() ? f->values.first() : QString("");
}

const ProxyParamField* ProxyParamBlock::field(uint8_t tag) const
{
    auto it = m_fields.find(int8_t(tag));
    return it == m_fields.end() ? nullptr : &it->second;
}

uint32_t ProxyParamBlock::baseValue(uint8_t tag) const
{
    // An own field wins even when its text is no unsigned number; the result is then 0, not the
    // default.
    const ProxyParamBlock* from = field(tag) ? this : m_defaults;
    if (!from || !from->field(tag))
        return 0;
    bool ok = false;
    const uint32_t v = from->firstValue(tag).toUInt(&ok);
    return ok ? v : 0;
}

void ProxyParamBlock::setBit(uint8_t tag, int type, int bit, bool on)
{
    const uint32_t base = baseValue(tag);
    // A bit outside 0 to 31 changes no bits, but the value still becomes the block's own field.
    // With a base of 3, setting bit 2 stores 7.
    const uint32_t mask = bit >= 0 && bit < 32 ? (1u << bit) : 0;
    add(tag, type, QString::number(on ? base | mask : base & ~mask));
}

void ProxyParamBlock::setBits(uint8_t tag, int type, int shift, int width, uint32_t value)
{
    const uint32_t base = baseValue(tag);
    // Shifting a 32-bit one by 32 is undefined, hence the separate case. For base 74, shift 1,
    // width 3 and value 2, the mask is 14: 74 without it is 64, and 4 is placed, giving 68.
    const uint32_t ones = width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1;
    const uint32_t v = value & ones;
    const uint32_t fieldMask = shift >= 0 && shift < 32 ? ones << shift : 0;
    const uint32_t placed = shift >= 0 && shift < 32 ? v << shift : 0;
    add(tag, type, QString::number((base & ~fieldMask) | placed));
}

bool ProxyParamBlock::serialize(QByteArray& out) const
{
    return serializeInOrder(m_shortForm ? kOrderB : kOrderA, out);
}

bool ProxyParamBlock::serializeInOrder(const uint8_t* order, QByteArray& out) const
{
    // Collected apart, so a text that is too long leaves the caller's array unchanged.
    QByteArray bytes;
    for (int i = 0; i < 256 && order[i] != 0; ++i) {
        const ProxyParamField* f = field(order[i]);
        // The fallback works per tag: an own field replaces the default one with all its values.
        if (!f && m_defaults)
            f = m_defaults->field(order[i]);
        if (!f || f->type < 0 || f->type > 6)
            continue;
        if (!kWriters[f->type](bytes, f->tag, f->values))
            return false;
    }
    out.append(bytes);
    return true;
}
