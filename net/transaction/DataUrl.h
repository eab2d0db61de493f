#pragma once
#include <QByteArray>
#include <QString>

// What a "data:" address holds, parsed the way the engine parses it.
struct DataUrl {
    bool valid = false;       // false when the address has no ","
    QString mimeType;         // lower case
    QString charset;          // the media type's "charset" parameter
    bool base64 = false;
    bool decodeFailed = false; // base64 text that does not decode
    // Response text encoding: the charset for base64 data, "UTF-16" otherwise.
    QString textEncoding;
    // The body: decoded base64 bytes, or the text as UTF-16 little-endian units.
    QByteArray body;

    static DataUrl parse(const QString& urlText);
};

// The engine's media-type helpers.
QString extractMimeTypeFromMediaType(const QString& mediaType);
QString extractCharsetFromMediaType(const QString& mediaType);
// Standard alphabet, "=" pad, white space ignored. False for any other
// character, an alphabet character after "=", or a lone leftover character.
bool base64DecodeIgnoringSpaces(const QByteArray& text, QByteArray& out);
