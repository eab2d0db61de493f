#pragma once
#include <cstddef>

// Whether a raw reply (headers, a blank line, the body) without a usable
// content type is markup: the body's first "<" that has a byte after it
// decides ("<?" and "<!", or one of the common tag names followed by a space
// or ">"). Later "<" characters are not looked at.
bool sniffMarkupBody(const char* data, size_t length);
