/*
 * Reads and writes one site's record lines as a single encrypted file. write() joins as many lines
 * as fit, seals them and replaces the file; read() opens sealed bytes or decodes the older form,
 * and tells the caller through needsRewrite when the file should be written again. Both directions
 * need the same key and site key.
 */
#include "features/forms/FormFile.h"

#include "foundation/files/WholeFileWriter.h"

#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace {

constexpr int kMarkLength = 4;
constexpr int kNonceLength = crypto_aead_xchacha20poly1305_ietf_NPUBBYTES;
constexpr int kTagLength = crypto_aead_xchacha20poly1305_ietf_ABYTES;

bool sodiumReady()
{
    // sodium_init() returns 1 when the library was already initialised, so only a negative result
    // is a failure.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

QStringList linesOf(const QString& text)
{
    QStringList lines = text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines;
}

} // namespace

FormFile::FormFile(QString path, QString siteKey, QByteArray key)
    : m_path(std::move(path))
    , m_siteKey(std::move(siteKey))
    , m_key(std::move(key))
{
}

QByteArray FormFile::seal(const QString& text) const
{
    if (!sodiumReady() || m_key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES)
        return QByteArray();
    const QByteArray plain = text.toUtf8();
    // The site key is authenticated but not stored, so the bytes open only under the same site
    // key.
    const QByteArray data = m_siteKey.toUtf8();
    QByteArray out(kMarkLength + kNonceLength + plain.size() + kTagLength, '\0');
    memcpy(out.data(), kMark, kMarkLength);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMarkLength);
    // Each seal draws a new nonce, since repeating one under the same key would break the
    // encryption; open() reads it back from the file.
    randombytes_buf(nonce, kNonceLength);
    unsigned long long sealed = 0;
    crypto_aead_xchacha20poly1305_ietf_encrypt(nonce + kNonceLength, &sealed,
        reinterpret_cast<const unsigned char*>(plain.constData()), plain.size(),
        reinterpret_cast<const unsigned char*>(data.constData()), data.size(), nullptr, nonce,
        reinterpret_cast<const unsigned char*>(m_key.constData()));
    out.resize(kMarkLength + kNonceLength + int(sealed));
    return out;
}

QString FormFile::open(const QByteArray& bytes) const
{
    if (!sodiumReady() || m_key.size() != crypto_aead_xchacha20poly1305_ietf_KEYBYTES
        || bytes.size() < kMarkLength + kNonceLength + kTagLength || !bytes.startsWith(kMark))
        return QString();
    const auto* nonce = reinterpret_cast<const unsigned char*>(bytes.constData() + kMarkLength);
    const auto* sealed = nonce + kNonceLength;
    const int sealedLength = bytes.size() - kMarkLength - kNonceLength;
    // The text is as long as the sealed part less its 16-byte tag, so a file of 44 bytes holds an
    // empty text.
    QByteArray plain(sealedLength - kTagLength, '\0');
    unsigned long long length = 0;
    const QByteArray data = m_siteKey.toUtf8();
    if (crypto_aead_xchacha20poly1305_ietf_decrypt(reinterpret_cast<unsigned char*>(plain.data()), &length, nullptr,
            sealed, sealedLength, reinterpret_cast<const unsigned char*>(data.constData()), data.size(), nonce,
            reinterpret_cast<const unsigned char*>(m_key.constData()))
        != 0)
        return QString();
    plain.resize(int(length));
    // An empty text must not be null, because null means that the bytes did not open.
    return plain.isEmpty() ? QString(QLatin1String("")) : QString::fromUtf8(plain.constData(), plain.size());
}

QString FormFile::unscramble(const QByteArray& bytes, const QString& siteKey)
{
    QString text = QString::fromUtf8(bytes.constData(), bytes.size());
    // An empty key would make the remainder below divide by zero.
    if (siteKey.isEmpty())
        return text;
    for (int i = 0; i < text.size(); ++i)
        text[i] = QChar(ushort(text[i].unicode() ^ siteKey[i % siteKey.size()].unicode()));
    return text;
}

FormFile::Read FormFile::read() const
{
    Read result;
    QFile file(m_path);
    const qint64 size = QFileInfo(m_path).size();
    // A missing file has size 0, so it gives no lines and asks for no rewrite.
    if (size < 1 || !file.open(QIODevice::ReadOnly))
        return result;
    const QByteArray bytes = file.readAll();
    if (bytes.startsWith(kMark)) {
        const QString text = open(bytes);
        // Sealed bytes that do not open are no records (a wrong key must not
        // pass as a plain file).
        result.lines = linesOf(text);
    } else {
        result.lines = linesOf(unscramble(bytes, m_siteKey));
        result.needsRewrite = true;
    }
    if (size >= kSizeLimit)
        result.needsRewrite = true;
    return result;
}

bool FormFile::write(const QStringList& lines) const
{
    QString text;
    for (const QString& line : lines) {
        // Mark, nonce and tag take 4 + 24 + 16 = 44 bytes, so at most 102355 bytes of text fit
        // below the limit. The first line skips this test; if it is too long by itself, the size
        // check after sealing returns false.
        const QString next = text + line + QLatin1Char('\n');
        // The sealed size: mark, nonce and tag besides the text.
        if (text.size() > 0 && next.toUtf8().size() + kMarkLength + kNonceLength + kTagLength >= kSizeLimit)
            break;
        text = next;
    }
    const QByteArray sealed = seal(text);
    if (sealed.isEmpty() || sealed.size() >= kSizeLimit)
        return false;
    return writeWholeFile(m_path, sealed);
}
