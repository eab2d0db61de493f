#pragma once
#include <QByteArray>
#include <QString>

// Conversion between the system's byte files and engine strings. Decoding
// stops at the first byte that is not valid in the charset: the result holds
// the text before it and error is set. Each thread has its own converters, so
// these functions may be called from any thread.

// UTF-8 to text. A leading EF BB BF is skipped when more than three bytes are
// given. No bytes: a null String and error set.
QString decodeUTF8(const char* bytes, int length, bool& error);
// UTF-8 to text as it stands: a byte-order mark is kept as U+FEFF.
QString decodeUTF8Exact(const char* bytes, int length, bool& error);
QString decodeUTF8CString(const QByteArray& bytes, bool& error);
QString decodeUTF8CharString(const char* text, bool& error);
// GBK to text, no byte-order mark handling.
QString decodeGBK(const char* bytes, int length, bool& error);
// Decodes with a charset named as web content names it. An empty or unknown
// name, or no bytes: a null String and error set.
QString decodeWithCharset(const QString& charset, const char* bytes, int length, bool& error);

// Text to UTF-8; a unit that cannot be encoded (a lone surrogate) becomes "?".
// Null for a null or empty String.
QByteArray encodeUTF8(const QString& text);
// The low 8 bits of each UTF-16 unit; null for a null or empty String.
QByteArray narrowToBytes(const QString& text);

// Well-formedness test of the system's files and download names.
bool isValidUTF8(const char* bytes, int length);

// "%XX" escapes become bytes, every other unit its low 8 bits.
QByteArray percentDecodeToBytes(const QString& text);
// Percent-decodes and decodes the bytes with the named charset, else as UTF-8,
// else as GBK; when none decodes cleanly answers the text unchanged.
QString percentDecode(const QString& text, const QString& charset);

void emptyString(QString& out);
