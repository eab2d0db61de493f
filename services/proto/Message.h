#pragma once
#include "services/proto/CodedInputStream.h"
#include "services/proto/CodedOutputStream.h"
#include "services/proto/FieldDescriptor.h"
#include "services/proto/PBBytes.h"
#include "services/proto/RepeatedPtrField.h"

#include <QByteArray>
#include <cstdint>

// Base of every protocol message. One generic reader, size function and writer
// walk the class's constant field table; a class only maps a field number to
// its storage (fieldPtr). The format has three rules of its own: every
// singular field is always written, a negative int32 takes 5 varint bytes, and
// unknown fields are skipped and never kept.
class Message {
public:
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;
    virtual ~Message() = default;

    // Storage of the field with that number, or null. A message field gives
    // its Message part, a repeated field its GenericRepeatedField part.
    virtual void* fieldPtr(int number) { return nullptr; }
    const void* fieldPtr(int number) const { return const_cast<Message*>(this)->fieldPtr(number); }

    // Parses fields into this object; repeated fields append. On false the
    // contents are not to be used.
    bool mergeFromStream(CodedInputStream& in);
    // Writes every field; false as soon as something does not fit.
    bool serializeToStream(CodedOutputStream& out) const;
    // Exactly what serializeToStream writes; -1 beyond the 32-bit range.
    int32_t byteSize() const;

    const FieldDescriptor* fieldAt(int i) const;
    const FieldDescriptor* findField(int number) const;
    int fieldCount() const { return m_fieldCount; }

    bool parseFromBytes(const void* data, int size);
    // Replaces out with the encoding; false when the message cannot be encoded.
    bool serializeToBytes(QByteArray& out) const;

protected:
    Message() = default;
    Message(const FieldDescriptor* fields, int count) : m_fields(fields), m_fieldCount(count) { }

private:
    const FieldDescriptor* m_fields = nullptr;
    int m_fieldCount = 0;
};

namespace proto_detail {

template <class T> struct IsRepeated : std::false_type { };
template <class T> struct IsRepeated<RepeatedPtrField<T>> : std::true_type { using Element = T; };

// Checks at compile time that a field's storage suits its declared type.
template <class Storage>
constexpr bool storageFits(FieldType type, FieldLabel label)
{
    if constexpr (IsRepeated<Storage>::value) {
        using E = typename IsRepeated<Storage>::Element;
        if (label != FieldLabel::Repeated)
            return false;
        if constexpr (std::is_base_of_v<Message, E>)
            return type == FieldType::Message;
        else
            return std::is_same_v<E, PBBytes> && (type == FieldType::String || type == FieldType::Bytes);
    } else {
        if (label == FieldLabel::Repeated)
            return false;
        if constexpr (std::is_base_of_v<Message, Storage>)
            return type == FieldType::Message;
        else if constexpr (std::is_same_v<Storage, PBBytes>)
            return type == FieldType::String || type == FieldType::Bytes;
        else if constexpr (std::is_same_v<Storage, bool>)
            return type == FieldType::Bool;
        else if constexpr (std::is_same_v<Storage, float>)
            return type == FieldType::Float;
        else if constexpr (std::is_same_v<Storage, uint32_t>)
            return type == FieldType::UInt32 || type == FieldType::Fixed32;
        else if constexpr (std::is_same_v<Storage, int32_t>)
            return type == FieldType::Int32 || type == FieldType::Enum || type == FieldType::SFixed32
                || type == FieldType::SInt32;
        else
            return false;
    }
}

template <class Storage>
void* fieldAddress(Storage& storage)
{
    if constexpr (IsRepeated<Storage>::value)
        return static_cast<GenericRepeatedField*>(&storage);
    else if constexpr (std::is_base_of_v<Message, Storage>)
        return static_cast<Message*>(&storage);
    else
        return &storage;
}

} // namespace proto_detail
