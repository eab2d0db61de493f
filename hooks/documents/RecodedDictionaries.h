#pragma once
#include <QString>
#include <cstdint>

// The recoded page format's tag and attribute dictionaries and the value
// lists of its enumerated attributes, built once from one static table.
// Every lookup is bounds-checked: a code outside a table gives an empty name.
namespace recoded {

// Attribute value kinds by code range.
enum class ValueKind : uint8_t {
    None = 1,      // 1..13
    Enumerated = 2, // 32..46
    Number = 3,    // 64..80
    Colour = 4,    // 96..101
    String = 5,    // 128..148, and named attributes (254)
    Empty = 6,     // other codes up to 151
};

const QString& tagName(int code);          // codes 0..127
const QString& attributeName(int code);    // codes 0..151
ValueKind valueKind(int code);             // codes 0..151
// Entry v of the value list of attribute a; empty when out of range.
const QString& enumeratedValue(int attribute, int v);

} // namespace recoded
