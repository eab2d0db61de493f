#pragma once
#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <cstddef>

// Process-wide questions about the device and the application's folders.
// The buffer forms keep the sizes their callers were written for.

// Relative folder of the built-in skin's core images.
const char* themeImageDirectory();

// Union with the system's own empty rules: the first rectangle is empty when
// its width is not above 0 or its height is 0, the second when either side is
// not above 0. Only one non-empty: that one; neither: the zero rectangle.
QRectF unionRect(const QRectF& first, const QRectF& second);

// The operating-system version as a number, read once.
float osVersionNumber();

// Puts the text on the general pasteboard as plain text; 1 on success, 0 for
// a null text or a system too old for it.
int copyTextToPasteboard(const QString& text);

// The machine model into the buffer, or null (buffer untouched) when the model
// with its terminator does not fit below length.
const char* deviceMachineName(char* buffer, size_t length);

// MD5 of the string's bytes as 32 upper-case hexadecimal digits.
char* md5HexUpper(const char* text, char* buffer, size_t size);

// The hardware address of the device's network interface as 12 upper-case
// hexadecimal digits, or an empty string on failure.
QString macAddressHex();

// The device identity sent to the servers: the unique identifier when it is
// longer than 19 characters, else the MD5 of the network address, else a fixed
// text. The buffer should hold at least 41 bytes.
char* deviceIdentifier(char* buffer, size_t size);

// The bundle folder + "/res", cut to fit and always terminated.
void bundleResourcePath(char* buffer, size_t length);
QString bundleResourcePath();

// The area around the visible part of a scrolling view that the frame views
// treat as visible: three screens (or three view sizes, when larger) wide and
// tall, centred on the visible area.
QRectF extendedVisibleRect(const QSizeF& viewFrameSize, const QPointF& scrollPosition);

// The caches folder ("…/Caches/"), cut to fit and always terminated.
char* cachesDirectory(char* buffer, size_t length);
