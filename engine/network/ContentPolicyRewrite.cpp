/*
 * Decides from type, disposition and file name whether a response's headers need changing. The
 * file name rule comes first and settles the matter alone; otherwise an attachment loses its
 * disposition when its type is showable and not text. With neither flag set the headers stay as
 * they are.
 */
#include "engine/network/ContentPolicyRewrite.h"

#include <QImageReader>

namespace {

bool isTokenChar(char c)
{
    // Rejects controls, space and everything outside ASCII. Where char is signed, bytes from 128
    // up are negative and fail the first test.
    if (c <= 32 || c >= 127)
        return false;
    static const char separators[] = "()<>@,;:\\\"/[]?={}";
    for (const char* s = separators; *s; ++s) {
        if (c == *s)
            return false;
    }
    return true;
}

} // namespace

bool isAttachmentDisposition(const QByteArray& disposition)
{
    // "attachment; filename=a.pdf" gives "attachment"; an empty field gives an empty type.
    const QByteArray type = disposition.split(';').value(0).trimmed();
    if (type.isEmpty() || type.compare("inline", Qt::CaseInsensitive) == 0)
        return false;
    // One bad character, as in "a b", makes the field no attachment.
    for (char c : type) {
        if (!isTokenChar(c))
            return false;
    }
    return true;
}

bool engineShowsMimeType(const QString& mimeType)
{
    // A response without a type counts as showable.
    if (mimeType.isEmpty() || mimeType.startsWith(QLatin1String("text/")))
        return true;
    static const char* const documents[] = {
        "application/xhtml+xml", "application/xml", "application/javascript", "application/x-javascript",
        "application/ecmascript", "application/json", "image/svg+xml", "application/rss+xml",
        "application/atom+xml", "application/x-ftp-directory", "multipart/x-mixed-replace",
    };
    for (const char* type : documents) {
        // Exact comparison, so the type must come in lower case and without parameters.
        if (mimeType == QLatin1String(type))
            return true;
    }
    if (mimeType.startsWith(QLatin1String("image/"))) {
        // The answer depends on the image plugins Qt finds at run time.
        for (const QByteArray& type : QImageReader::supportedMimeTypes()) {
            if (mimeType == QLatin1String(type))
                return true;
        }
    }
    return false;
}

ContentPolicyRewrite contentPolicyRewriteFor(const ContentPolicyInput& input)
{
    ContentPolicyRewrite rewrite;
    // Matches anywhere in the name and by case: "a.vqs.txt" is forced to download, "a.VQS" is not.
    if (input.suggestedFilename.contains(QLatin1String(".vqs")) || input.suggestedFilename.contains(QLatin1String(".vqt"))) {
        rewrite.forceDownloadType = true;
        return rewrite;
    }
    // An attached image/png loses its disposition if Qt can read PNG; text/plain and
    // application/zip keep theirs.
    if (isAttachmentDisposition(input.disposition) && !input.mimeType.startsWith(QLatin1String("text/"))
        && engineShowsMimeType(input.mimeType))
        rewrite.dropDisposition = true;
    return rewrite;
}
