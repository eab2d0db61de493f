#pragma once
#include "services/proto/Message.h"

#include <iterator>
#include <string_view>

// A message class is declared once, as a list of its fields:
//
//   #define KEYVALUE_FIELDS(F)
//       F(1, key, String, PBBytes, Required)
//       F(2, value, String, PBBytes, Required)      (lines joined with backslashes)
//   BRISENDA_MESSAGE(KeyValue, KEYVALUE_FIELDS)            // in the header
//   BRISENDA_MESSAGE_TABLE(KeyValue, KEYVALUE_FIELDS)      // in one source file
//
// F(number, member name, FieldType, storage type, FieldLabel[, default]).
// The members are public and named as the fields; the table, the constructor
// and fieldPtr come from the same list, so they cannot disagree.

namespace proto_detail {
// A field named like a C++ keyword is a member with a trailing underscore;
// its table keeps the schema's name.
constexpr const char* schemaName(const char* member)
{
    return std::string_view(member) == "delete_" ? "delete" : member;
}
}

#define BRISENDA_FIELD_MEMBER(number, name, type, storage, label, ...) storage name { __VA_ARGS__ };
#define BRISENDA_FIELD_ENTRY(number, name, type, storage, label, ...) \
    { number, proto_detail::schemaName(#name), FieldType::type, FieldLabel::label },
#define BRISENDA_FIELD_CASE(number, name, type, storage, label, ...) \
    case number: return proto_detail::fieldAddress(name);
#define BRISENDA_FIELD_CHECK(number, name, type, storage, label, ...) \
    static_assert(proto_detail::storageFits<storage>(FieldType::type, FieldLabel::label), \
                  "storage of field " #name " does not suit its type");

#define BRISENDA_MESSAGE(Class, FIELDS) \
    class Class final : public Message { \
    public: \
        Class(); \
        FIELDS(BRISENDA_FIELD_MEMBER) \
        void* fieldPtr(int number) override; \
        using Message::fieldPtr; \
    };

#define BRISENDA_MESSAGE_TABLE(Class, FIELDS) \
    FIELDS(BRISENDA_FIELD_CHECK) \
    namespace { \
    constexpr FieldDescriptor k##Class##Fields[] = { FIELDS(BRISENDA_FIELD_ENTRY) }; \
    } \
    Class::Class() : Message(k##Class##Fields, int(std::size(k##Class##Fields))) { } \
    void* Class::fieldPtr(int number) \
    { \
        switch (number) { \
            FIELDS(BRISENDA_FIELD_CASE) \
        default: return nullptr; \
        } \
    }

// A message class with a base of its own between it and Message (the base
// takes the field table); the trailing arguments are further declarations of
// the class, such as overrides of the base.
#define BRISENDA_DERIVED_MESSAGE(Class, Base, FIELDS, ...) \
    class Class final : public Base { \
    public: \
        Class(); \
        FIELDS(BRISENDA_FIELD_MEMBER) \
        void* fieldPtr(int number) override; \
        using Message::fieldPtr; \
        __VA_ARGS__ \
    };

#define BRISENDA_DERIVED_MESSAGE_TABLE(Class, Base, FIELDS) \
    FIELDS(BRISENDA_FIELD_CHECK) \
    namespace { \
    constexpr FieldDescriptor k##Class##Fields[] = { FIELDS(BRISENDA_FIELD_ENTRY) }; \
    } \
    Class::Class() : Base(k##Class##Fields, int(std::size(k##Class##Fields))) { } \
    void* Class::fieldPtr(int number) \
    { \
        switch (number) { \
            FIELDS(BRISENDA_FIELD_CASE) \
        default: return nullptr; \
        } \
    }
