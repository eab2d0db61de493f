#pragma once
#include <QByteArray>
#include <QString>

// Which document responses are shown and which are downloaded. The engine
// downloads an attachment and a type it cannot show; the browser instead
// shows attachments of showable types that are not text, and downloads any
// response whose suggested file name names a "vqs" or "vqt" file. The
// response headers are rewritten before the engine sees them so that the
// engine's own rules give that answer.
struct ContentPolicyInput {
    QString mimeType;           // lower case, without parameters; may be empty
    QByteArray disposition;     // the Content-Disposition field as received; may be empty
    QString suggestedFilename;  // from the disposition, or the response's own
};

struct ContentPolicyRewrite {
    bool dropDisposition = false;  // remove Content-Disposition
    bool forceDownloadType = false; // Content-Type becomes application/octet-stream
};

// The engine's reading of Content-Disposition: an attachment is a first
// token that is a plain token other than "inline".
bool isAttachmentDisposition(const QByteArray& disposition);
// Types the engine shows itself (images it decodes, markup, text, scripts).
bool engineShowsMimeType(const QString& mimeType);
ContentPolicyRewrite contentPolicyRewriteFor(const ContentPolicyInput& input);
