#pragma once
#include "foundation/text/LineBreaks.h"
#include <QString>

// Checks of values that the maker's servers choose, before they become
// addresses, file names, headers or lines of the data files.
namespace serverValue {

// An absolute http or https address.
bool isWebAddress(const QString& address);
// An empty value, or an absolute http or https address.
bool isEmptyOrWebAddress(const QString& address);
// Holds a character below 0x20 or DEL (line breaks included).
bool hasControlCharacter(const QString& text);
// A name that can stand for a file inside a folder: not empty, not "." or
// "..", no "/" or "\", no control character.
bool isPlainFileName(const QString& name);

} // namespace serverValue
