#pragma once
#include <QByteArray>
#include <QString>
#include <QVector>
#include <optional>

namespace Proxy {

// A file part of a posted form: its name (after the last "/") and bytes.
struct FormFilePart {
    QString name;
    QByteArray bytes;
};

// A multipart/form-data body as the proxy sends it: the engine hands over a
// finished body with the file bytes inside, which go to the upload server
// instead. `flattened` is the body without the bytes of the named file parts;
// `partSizes` are the lengths of the data runs before, between and after
// those files (empty when the form has none).
struct FormBodyParts {
    QByteArray flattened;
    QVector<qint64> partSizes;
    QVector<FormFilePart> files;

    bool hasFiles() const { return !files.isEmpty(); }

    // None when the body is not multipart/form-data by its Content-Type, or
    // does not parse: it then goes as it is.
    static std::optional<FormBodyParts> parse(const QByteArray& body, const QString& contentType);
    // The boundary parameter of a multipart/form-data Content-Type; empty
    // when there is none.
    static QByteArray boundaryOf(const QString& contentType);
};

} // namespace Proxy
