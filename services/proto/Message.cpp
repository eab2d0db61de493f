/*
 * Parses and writes messages by walking their field tables, so the code here knows no particular
 * message class. Parsing takes a tag, looks up its field and stores the value through an untyped
 * pointer, recursing for nested messages. Writing takes two passes: byteSize measures the output,
 * then serializeToStream fills a buffer of exactly that size. valueSize and writeValue must
 * therefore agree to the byte for every type; change them together.
 */
#include "services/proto/Message.h"

#include <cstring>
#include <limits>

namespace {

// Gives small magnitudes small codes: 0, -1, 1, -2 become 0, 1, 2, 3. For -1 the shifted value
// FFFFFFFE is xored with all ones, leaving 1.
uint32_t zigZag(int32_t n) { return (uint32_t(n) << 1) ^ uint32_t(n >> 31); }
// The second operand is 0 for an even code and all ones for an odd one: 3 gives 1 ^ FFFFFFFF,
// which is -2.
int32_t unZigZag(uint32_t n) { return int32_t((n >> 1) ^ (~(n & 1) + 1)); }

bool readLength(CodedInputStream& in, int& length)
{
    uint32_t raw = 0;
    if (!in.readVarint32(raw))
        return false;
    // A length with the top bit set would turn negative as an int and pass the second test, so it
    // is refused first. Callers may then move by the length without checking again.
    if (int32_t(raw) < 0 || int(raw) > in.bytesLeft())
        return false;
    length = int(raw);
    return true;
}

// Steps over a value that the table cannot place, so a message with fields added by a newer peer
// still parses.
bool skipField(CodedInputStream& in, uint32_t wireType)
{
    uint32_t ignored = 0;
    int length = 0;
    switch (wireType) {
    // The reader takes up to ten bytes, so a 64-bit varint is skipped whole.
    case 0: return in.readVarint32(ignored);
    case 2: return readLength(in, length) && in.skip(length);
    case 5: return in.skip(4);
    default: return false; // 64-bit and group wire types are not spoken
    }
}

bool readValue(CodedInputStream& in, FieldType type, void* storage)
{
    uint32_t raw = 0;
    int length = 0;
    switch (type) {
    case FieldType::Int32:
    case FieldType::Enum:
        if (!in.readVarint32(raw)) return false;
        *static_cast<int32_t*>(storage) = int32_t(raw);
        return true;
    case FieldType::UInt32:
        if (!in.readVarint32(raw)) return false;
        *static_cast<uint32_t*>(storage) = raw;
        return true;
    case FieldType::SInt32:
        if (!in.readVarint32(raw)) return false;
        *static_cast<int32_t*>(storage) = unZigZag(raw);
        return true;
    case FieldType::Bool:
        if (!in.readVarint32(raw)) return false;
        *static_cast<bool*>(storage) = raw != 0;
        return true;
    case FieldType::Fixed32:
    case FieldType::SFixed32:
        if (!in.readLittleEndian32(raw)) return false;
        std::memcpy(storage, &raw, 4);
        return true;
    case FieldType::Float:
        if (!in.readLittleEndian32(raw)) return false;
        std::memcpy(storage, &raw, 4);
        return true;
    case FieldType::String:
    case FieldType::Bytes:
        return readLength(in, length) && in.readBytes(*static_cast<PBBytes*>(storage), length);
    case FieldType::Message: {
        if (!readLength(in, length))
            return false;
        // The nested stream ends where the length says, which keeps the nested parse from running
        // into the outer message's fields.
        CodedInputStream nested(in.currentPointer(), length);
        if (!static_cast<Message*>(storage)->mergeFromStream(nested))
            return false;
        // The nested stream did not move this one. The full length is stepped over, even if a zero
        // tag ended the nested message early.
        in.advance(length);
        return true;
    }
    }
    return false;
}

// Copies the four bytes, since reading a float through an integer pointer would break the aliasing
// rules.
uint32_t fixedBits(const void* storage)
{
    uint32_t raw = 0;
    std::memcpy(&raw, storage, 4);
    return raw;
}

// Size of one value without its tag.
int64_t valueSize(FieldType type, const void* storage)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Enum:
        return CodedOutputStream::varintSize32(uint32_t(*static_cast<const int32_t*>(storage)));
    case FieldType::UInt32:
        return CodedOutputStream::varintSize32(*static_cast<const uint32_t*>(storage));
    case FieldType::SInt32:
        return CodedOutputStream::varintSize32(zigZag(*static_cast<const int32_t*>(storage)));
    case FieldType::Bool:
        return 1;
    case FieldType::Fixed32:
    case FieldType::SFixed32:
    case FieldType::Float:
        return 4;
    case FieldType::String:
    case FieldType::Bytes: {
        const int n = static_cast<const PBBytes*>(storage)->size();
        // Counts the length prefix too: 200 bytes of text take 2 + 200 = 202. The sum is 64-bit so
        // that a huge size cannot overflow.
        return CodedOutputStream::varintSize32(uint32_t(n)) + int64_t(n);
    }
    case FieldType::Message: {
        const int32_t n = static_cast<const Message*>(storage)->byteSize();
        // Passes a nested failure up, so the outermost byteSize also reports -1.
        if (n < 0)
            return -1;
        return CodedOutputStream::varintSize32(uint32_t(n)) + int64_t(n);
    }
    }
    return -1;
}

bool writeValue(CodedOutputStream& out, FieldType type, const void* storage)
{
    switch (type) {
    case FieldType::Int32:
    case FieldType::Enum:
        return out.writeVarint32(uint32_t(*static_cast<const int32_t*>(storage)));
    case FieldType::UInt32:
        return out.writeVarint32(*static_cast<const uint32_t*>(storage));
    case FieldType::SInt32:
        return out.writeVarint32(zigZag(*static_cast<const int32_t*>(storage)));
    case FieldType::Bool: {
        const uint8_t byte = *static_cast<const bool*>(storage) ? 1 : 0;
        return out.writeRaw(&byte, 1);
    }
    case FieldType::Fixed32:
    case FieldType::SFixed32:
    case FieldType::Float:
        return out.writeLittleEndian32(fixedBits(storage));
    case FieldType::String:
    case FieldType::Bytes: {
        const auto* bytes = static_cast<const PBBytes*>(storage);
        return out.writeVarint32(uint32_t(bytes->size())) && out.writeRaw(bytes->data(), bytes->size());
    }
    case FieldType::Message: {
        const auto* nested = static_cast<const Message*>(storage);
        // Sizes are not cached, so a message nested d levels deep is measured d + 1 times in one
        // serializeToBytes call.
        const int32_t n = nested->byteSize();
        return n >= 0 && out.writeVarint32(uint32_t(n)) && nested->serializeToStream(out);
    }
    }
    return false;
}

} // namespace

const FieldDescriptor* Message::fieldAt(int i) const
{
    if (!m_fields || i < 0 || i >= m_fieldCount)
        return nullptr;
    return &m_fields[i];
}

const FieldDescriptor* Message::findField(int number) const
{
    for (int i = 0; i < m_fieldCount; ++i)
        if (m_fields[i].number == number)
            return &m_fields[i];
    return nullptr;
}

// Adds to what the message already holds: a repeated field grows, a nested message is merged and
// other fields take the last value read. Fields stored before a failure stay changed.
bool Message::mergeFromStream(CodedInputStream& in)
{
    for (;;) {
        const uint32_t tag = in.readTag();
        // The end of the range and a zero byte both finish the message normally; only a broken tag
        // is a failure.
        if (tag == 0)
            return !in.tagFailed();
        // Tag 26, for example, splits into field 3 and wire type 2.
        const uint32_t number = tag >> 3;
        const uint32_t wireType = tag & 7;
        const FieldDescriptor* field = number <= uint32_t(std::numeric_limits<int32_t>::max())
            ? findField(int(number)) : nullptr;
        // A known field with an unexpected wire type is skipped like an unknown one, because
        // reading it by the table's type would leave the stream at the wrong byte.
        if (!field || wireTypeOf(field->type) != wireType) {
            if (!skipField(in, wireType))
                return false;
            continue;
        }
        void* storage = fieldPtr(field->number);
        if (!storage)
            return false;
        // The element is added before its value is read, so a failed read leaves an incomplete one
        // at the end of the list.
        if (field->label == FieldLabel::Repeated)
            storage = static_cast<GenericRepeatedField*>(storage)->addElement();
        if (!readValue(in, field->type, storage))
            return false;
    }
}

int32_t Message::byteSize() const
{
    int64_t total = 0;
    for (int i = 0; i < m_fieldCount; ++i) {
        const FieldDescriptor& field = m_fields[i];
        const void* storage = fieldPtr(field.number);
        if (!storage)
            return -1;
        // The wire type is left out because it fills the three low bits, which cannot change the
        // tag's length.
        const int64_t tagSize = CodedOutputStream::varintSize32(uint32_t(field.number) << 3);
        if (field.label == FieldLabel::Repeated) {
            const auto* repeated = static_cast<const GenericRepeatedField*>(storage);
            // Elements carry a tag apiece, and an empty list adds no bytes at all.
            for (int k = 0; k < repeated->size(); ++k) {
                const int64_t n = valueSize(field.type, repeated->elementAt(k));
                if (n < 0)
                    return -1;
                total += tagSize + n;
            }
        } else {
            const int64_t n = valueSize(field.type, storage);
            if (n < 0)
                return -1;
            total += tagSize + n;
        }
        // Tested on the 64-bit sum, before the cast below could wrap.
        if (total > std::numeric_limits<int32_t>::max())
            return -1;
    }
    return int32_t(total);
}

// Emits fields in table order, including unset non-repeated ones, just as byteSize counts them. On
// false the stream may already hold part of the message.
bool Message::serializeToStream(CodedOutputStream& out) const
{
    for (int i = 0; i < m_fieldCount; ++i) {
        const FieldDescriptor& field = m_fields[i];
        const void* storage = fieldPtr(field.number);
        if (!storage)
            return false;
        const uint32_t tag = uint32_t(field.number) << 3 | wireTypeOf(field.type);
        if (field.label == FieldLabel::Repeated) {
            const auto* repeated = static_cast<const GenericRepeatedField*>(storage);
            for (int k = 0; k < repeated->size(); ++k)
                if (!out.writeTag(tag) || !writeValue(out, field.type, repeated->elementAt(k)))
                    return false;
        } else if (!out.writeTag(tag) || !writeValue(out, field.type, storage)) {
            return false;
        }
    }
    return true;
}

// Does not clear first, so a reused message keeps its old repeated elements. Null or empty input
// succeeds and changes nothing.
bool Message::parseFromBytes(const void* data, int size)
{
    CodedInputStream in(data, size);
    return mergeFromStream(in);
}

bool Message::serializeToBytes(QByteArray& out) const
{
    const int32_t n = byteSize();
    if (n < 0)
        return false;
    QByteArray bytes(n, Qt::Uninitialized);
    CodedOutputStream stream(bytes.data(), n);
    // The buffer starts uninitialised, so it is used only if the second pass wrote exactly the n
    // bytes measured by the first.
    if (!serializeToStream(stream) || stream.position() != n)
        return false;
    // Assigned last, which leaves the caller's array untouched on failure.
    out = bytes;
    return true;
}
