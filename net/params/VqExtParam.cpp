/*
 * Parses extension parameter records and computes their check value. parseExtParam unwraps a
 * page's text, cuts out the fields, refuses built-in codes and compares the check, and it fills
 * the caller's record only when all of that succeeds. extParamLine writes the form that is read
 * back later, with the name in front of the first comma.
 */
#include "net/params/VqExtParam.h"
#include "net/params/PageBusinessConfig.h"

const char kBuiltInParamCodes[] = "sn,dn,fr,pf,bi,ve,ss,cp,li,gi,mi,os,la,bt,bm,pr,pv";

namespace {
// The text after key up to the next ";" (required); false when absent.
bool fieldUpToSemicolon(const QString& text, const char* key, QString& out)
{
    const int at = text.indexOf(QLatin1String(key), 0, Qt::CaseInsensitive);
    if (at < 0)
        return false;
    const int from = at + int(qstrlen(key));
    const int semi = text.indexOf(QLatin1Char(';'), from);
    if (semi < 0)
        return false;
    out = text.mid(from, semi - from);
    return true;
}
}

QString extParamCheck(const QString& code, const QString& name, const PageBusinessConfig& config)
{
    uint32_t hash = config.checkStart;
    // Each character's low byte is XORed in, then the product wraps at 32 bits. With start 1 and
    // multiplier 3, "a" (97) gives 1 xor 97 = 96, then 288.
    for (QChar c : code + name + config.checkSuffix) {
        hash ^= uint32_t(c.unicode() & 0xff);
        hash *= config.checkMultiplier;
    }
    // The check is compared as text, so its form matters: 0xffffffff is written "-1".
    return QString::number(int32_t(hash));
}

bool parseExtParam(const QString& name, const QString& input, VqExtParam& record, bool fromPage, const PageBusinessConfig& config)
{
    QString text = input;
    if (fromPage) {
        const auto decoded = QByteArray::fromBase64Encoding(input.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        // The key size is tested because an unconfigured key is empty and could not be indexed
        // below.
        if (!decoded || config.pageXorKey.size() != 4)
            return false;
        QByteArray bytes = *decoded;
        for (int i = 0; i < bytes.size(); ++i)
            bytes[i] = char(bytes[i] ^ config.pageXorKey[i % 4]);
        text = QString::fromLatin1(bytes);
    }
    VqExtParam r;
    r.name = name;
    if (!fieldUpToSemicolon(text, "code=", r.code) || !fieldUpToSemicolon(text, "val=", r.val)
        || !fieldUpToSemicolon(text, "chk=", r.chk))
        return false;
    const int doms = text.indexOf(QLatin1String("doms="), 0, Qt::CaseInsensitive);
    if (doms < 0)
        return false;
    // doms runs to the end of the text and needs no ";", so it has to come last, as extParamLine
    // writes it.
    r.doms = text.mid(doms + 5);
    // Any piece of the code list is refused, even "s" alone, while "k2" passes.
    if (r.code.isEmpty() || QString::fromLatin1(kBuiltInParamCodes).contains(r.code, Qt::CaseInsensitive))
        return false;
    // Records of the server have no check; they are kept as they came.
    const bool serverRecord = !fromPage && r.chk.isEmpty() && r.name.isEmpty();
    // A page's record read back from the file still has its name and check, so it is tested again
    // and dropped if the hash settings have changed.
    if (!serverRecord && r.chk != extParamCheck(r.code, r.name, config))
        return false;
    record = r;
    return true;
}

QString extParamLine(const VqExtParam& r)
{
    return r.name + QStringLiteral(",code=") + r.code + QStringLiteral(";val=") + r.val + QStringLiteral(";chk=") + r.chk
        + QStringLiteral(";doms=") + r.doms;
}
