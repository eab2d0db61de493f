#pragma once
#include <QString>
#include <cstdint>

// File-type numbers of download names and MIME types (0 unknown, 1 to 18;
// 15 is never given), and the names and sizes a download's URL and headers
// announce. Pure functions on any thread.

// By the name's ending, letter case ignored; 0 when none matches.
int fileTypeForExtension(const QString& text);
// By ending, else by MIME text found anywhere in the text. Tasks pass the
// MIME type followed directly by the file name.
int fileTypeForName(const QString& text);
// The name after the last "/", percent-decoded, cut at the first character
// that cannot stand in a file name (/ : * ? " < > | CR LF \).
QString fileNameFromPath(const QString& path, const QString& charset);
// The "filename=" value of a Content-Disposition, quotes and a Base64
// "=?UTF-8?" word decoded; empty when there is none.
QString fileNameFromDisposition(const QString& value, const QString& charset, bool percentDecodeFirst);
// "filesize=" (else "file_size=") of a URL query, 0 when absent or not positive.
uint64_t fileSizeFromQuery(const QString& url);

// The Content-Disposition name a download may use, or empty: refused when
// unsafe before or after decoding. Percent-decoding only touches a value
// whose characters are all bytes (else it would cut them to 8 bits).
QString safeDispositionName(const QString& value, const QString& charset, bool percentDecodeFirst);

// A name from a server, a page or a queue line as it may become a file: cut
// to its last component ("/" and "\" both separate), or empty when it has a
// separator and refuseSeparators is set; empty when it is empty, ".", "..",
// or holds a control character or U+FFFF. Otherwise as fitDownloadName makes it.
QString safeDownloadName(const QString& name, bool refuseSeparators = false);

// The name without bidirectional embedding, override and isolate controls,
// with beforeExtension put in front of its extension (the text from its last
// "."), and cut to the 255 UTF-8 bytes a file name may have: whole characters
// come off the end of the part before the extension, so the extension and
// the inserted text stay.
QString fitDownloadName(const QString& name, const QString& beforeExtension = QString());
