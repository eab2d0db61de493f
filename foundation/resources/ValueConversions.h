#pragma once
#include <QString>

// Conversions between the strings of INI files and typed values. None of them
// fails: text that is not a number reads as 0, text that is not "true" as false.

// Decimal text.
QString intToString(int value);
// "true" or "false".
QString boolToString(bool value);
// True when the text equals "true" ignoring case; "1" is false.
bool parseBool(const QString& text);
// Leading white space, an optional sign, then decimal digits up to the first
// other character. 0 without digits or when the number does not fit 32 bits.
int valueToInt(const QString& text);
// "0x" or "x" (any case) means the rest is base 16, and then the whole rest
// (white space around it aside) must be hexadecimal digits, else 0. Other
// text goes through valueToInt.
int parseHexOrInt(const QString& text);
// The text between two double quotes.
QString quoteString(const QString& text);
// Trims white space, then removes one pair of double quotes framing the text.
QString stripQuotes(const QString& text);
