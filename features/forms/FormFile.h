#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

// The file of one site's remembered forms: "BFF1", a 24-byte nonce, then the
// UTF-8 record text sealed with XChaCha20-Poly1305 under the browser's form
// key, the site key as associated data. A file without the mark is the older
// plain form (code units XORed with the site key), read once and then
// written sealed. A sealed file that does not open gives no lines. Engine
// thread.
class FormFile {
public:
    static constexpr qint64 kSizeLimit = 102400;
    static constexpr char kMark[] = "BFF1";

    FormFile(QString path, QString siteKey, QByteArray key);

    struct Read {
        QStringList lines;       // newest first
        bool needsRewrite = false; // plain or oversized: write it sealed
    };
    Read read() const;
    // Writes the lines (newest first), the oldest dropped as the file would
    // reach the size limit; false when it could not be written (no key).
    bool write(const QStringList& lines) const;

    // The sealed bytes of a text, and the text of sealed bytes (null when
    // they do not open).
    QByteArray seal(const QString& text) const;
    QString open(const QByteArray& bytes) const;
    // The older plain form.
    static QString unscramble(const QByteArray& bytes, const QString& siteKey);

private:
    QString m_path;
    QString m_siteKey;
    QByteArray m_key;
};
