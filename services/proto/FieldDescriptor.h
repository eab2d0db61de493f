#pragma once
#include <cstdint>

// Protobuf field-type codes the runtime handles (no 64-bit or group types).
enum class FieldType : int32_t {
    Float = 2,
    Int32 = 5,
    Fixed32 = 7,
    Bool = 8,
    String = 9,
    Message = 11,
    Bytes = 12,
    UInt32 = 13,
    Enum = 14,
    SFixed32 = 15,
    SInt32 = 17,
};

// Only Repeated changes behaviour; required fields are never checked.
enum class FieldLabel : int32_t { Optional = 1, Required = 2, Repeated = 3 };

// One entry of a message class's constant field table. Tables list fields in
// ascending number order, which is also the write order.
struct FieldDescriptor {
    int32_t number;
    const char* name; // for reference only, never matched
    FieldType type;
    FieldLabel label;
};

// The wire type a field type is carried with: 0 varint, 2 length-delimited, 5 fixed 32-bit.
constexpr uint32_t wireTypeOf(FieldType type)
{
    switch (type) {
    case FieldType::String:
    case FieldType::Message:
    case FieldType::Bytes:
        return 2;
    case FieldType::Float:
    case FieldType::Fixed32:
    case FieldType::SFixed32:
        return 5;
    default:
        return 0;
    }
}
