/*
 * Converts between bytes and QString through ICU converters, and undoes percent escapes. The UTF-8
 * and GBK functions borrow a converter that the calling thread keeps, while decodeWithCharset
 * opens one for a single call and closes it again. All decoding ends in decodeWith, which reports
 * bad input through its error flag. percentDecode builds on the rest: it turns escapes into bytes,
 * then tries the named charset, UTF-8 and GBK in that order.
 */
#include "foundation/text/TextConversion.h"
#include "foundation/text/HexDigit.h"

#include "foundation/text/CharsetNames.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_err.h>

#include <cstring>
#include <vector>

namespace {

// One converter per name and thread: a converter keeps state between calls
// and must never serve two threads at once.
class ThreadConverters {
public:
    // Runs when the thread ends, so a converter pointer must not be passed on to another thread or
    // kept beyond this one.
    ~ThreadConverters()
    {
        if (m_utf8)
            ucnv_close(m_utf8);
        if (m_gbk)
            ucnv_close(m_gbk);
    }
    UConverter* utf8() { return get(m_utf8, "UTF-8"); }
    UConverter* gbk() { return get(m_gbk, "GBK"); }

private:
    // Opens the converter on first use and resets it on each later one, since a decode that
    // stopped at a bad byte can leave state behind that would spoil the next text. A failed open
    // leaves the slot null, so the next call tries again.
    static UConverter* get(UConverter*& slot, const char* name)
    {
        if (!slot)
            slot = openStopping(name);
        if (slot)
            ucnv_reset(slot);
        return slot;
    }

public:
    // The caller owns the result and must close it with ucnv_close; null means that the name is
    // unknown or the set-up failed.
    static UConverter* openStopping(const char* name)
    {
        UErrorCode status = U_ZERO_ERROR;
        UConverter* cnv = ucnv_open(name, &status);
        if (U_FAILURE(status) || !cnv)
            return nullptr;
        // Stop at the first bad byte instead of substituting, so the caller
        // learns that the input was not in this charset.
        ucnv_setToUCallBack(cnv, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        // Characters that cannot be encoded become "?".
        ucnv_setFromUCallBack(cnv, UCNV_FROM_U_CALLBACK_SUBSTITUTE, nullptr, nullptr, nullptr, &status);
        ucnv_setSubstChars(cnv, "?", 1, &status);
        if (U_FAILURE(status)) {
            ucnv_close(cnv);
            return nullptr;
        }
        return cnv;
    }

private:
    UConverter* m_utf8 = nullptr;
    UConverter* m_gbk = nullptr;
};

ThreadConverters& converters()
{
    thread_local ThreadConverters c;
    return c;
}

QString decodeWith(UConverter* cnv, const char* bytes, int length, bool& error)
{
    // Empty input counts as an error here, so callers cannot tell it from bad bytes by the flag
    // alone.
    if (!cnv || !bytes || length <= 0) {
        error = true;
        return QString();
    }
    // Every charset used here gives at most two UTF-16 units per input byte.
    std::vector<UChar> out(size_t(length) * 2 + 4);
    UChar* target = out.data();
    const char* source = bytes;
    UErrorCode status = U_ZERO_ERROR;
    // The flush argument is true because the whole text is given at once: a character cut off at
    // the end is then an error instead of being held back for a next call. ICU moves target past
    // the last unit written, which gives the length of the result even after a failure.
    ucnv_toUnicode(cnv, &target, out.data() + out.size(), &source, bytes + length, nullptr, true, &status);
    error = U_FAILURE(status);
    return QString(reinterpret_cast<const QChar*>(out.data()), int(target - out.data()));
}

} // namespace

QString decodeUTF8(const char* bytes, int length, bool& error)
{
    // With exactly three bytes the mark is not skipped, as a length of 0 would make decodeWith
    // report an error.
    if (bytes && length > 3 && std::memcmp(bytes, "\xEF\xBB\xBF", 3) == 0) {
        bytes += 3;
        length -= 3;
    }
    return decodeWith(converters().utf8(), bytes, length, error);
}

QString decodeUTF8Exact(const char* bytes, int length, bool& error)
{
    return decodeWith(converters().utf8(), bytes, length, error);
}

QString decodeUTF8CString(const QByteArray& bytes, bool& error)
{
    return decodeUTF8(bytes.constData(), bytes.size(), error);
}

QString decodeUTF8CharString(const char* text, bool& error)
{
    return decodeUTF8(text, text ? int(std::strlen(text)) : 0, error);
}

QString decodeGBK(const char* bytes, int length, bool& error)
{
    return decodeWith(converters().gbk(), bytes, length, error);
}

QString decodeWithCharset(const QString& charset, const char* bytes, int length, bool& error)
{
    QByteArray name = resolveCharsetName(charset.toLatin1());
    if (!bytes || length <= 0 || name.isEmpty()) {
        error = true;
        return QString();
    }
    UConverter* cnv = ThreadConverters::openStopping(name.constData());
    if (!cnv) {
        error = true;
        return QString();
    }
    QString text = decodeWith(cnv, bytes, length, error);
    ucnv_close(cnv);
    return text;
}

QByteArray encodeUTF8(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    UConverter* cnv = converters().utf8();
    if (!cnv)
        return QByteArray();
    // Three bytes per UTF-16 unit are enough: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    QByteArray out(text.size() * 3 + 4, Qt::Uninitialized);
    char* target = out.data();
    const UChar* source = reinterpret_cast<const UChar*>(text.utf16());
    UErrorCode status = U_ZERO_ERROR;
    ucnv_fromUnicode(cnv, &target, out.data() + out.size(), &source, source + text.size(), nullptr, true, &status);
    if (U_FAILURE(status))
        return QByteArray();
    out.truncate(int(target - out.data()));
    return out;
}

QByteArray narrowToBytes(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    QByteArray out(text.size(), Qt::Uninitialized);
    // U+4E2D becomes the byte 0x2D, so only text up to U+00FF survives this unchanged.
    for (int i = 0; i < text.size(); ++i)
        out[i] = char(text.at(i).unicode() & 0xFF);
    return out;
}

bool isValidUTF8(const char* bytes, int length)
{
    if (!bytes || length <= 0)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(bytes);
    int i = 0;
    while (i < length) {
        unsigned lead = p[i];
        int n;
        if (lead < 0x80)
            n = 1;
        else if (lead >= 0xC0 && lead <= 0xDF)
            n = 2;
        else if (lead >= 0xE0 && lead <= 0xEF)
            n = 3;
        else if (lead >= 0xF0 && lead <= 0xF4)
            n = 4;
        else
            return false;  // continuation bytes as leads, F5 to FF
        // A sequence cut off by the end of the buffer is invalid; this test also keeps the reads
        // of the following bytes inside the buffer.
        if (i + n > length)
            return false;
        if (n >= 3 && (p[i + 2] < 0x80 || p[i + 2] > 0xBF))
            return false;
        if (n == 4 && (p[i + 3] < 0x80 || p[i + 3] > 0xBF))
            return false;
        if (n >= 2) {
            unsigned second = p[i + 1];
            if (second > 0xBF)
                return false;
            // The second byte has a narrower range after some leads: E0 and F0 exclude overlong
            // forms, ED excludes surrogates and F4 excludes values above U+10FFFF. ED A0 80 would
            // be U+D800 and fails because A0 is above 9F.
            unsigned low = 0x80, high = 0xBF;
            if (lead == 0xE0)
                low = 0xA0;
            else if (lead == 0xED)
                high = 0x9F;
            else if (lead == 0xF0)
                low = 0x90;
            else if (lead == 0xF4)
                high = 0x8F;
            if (second < low || second > high)
                return false;
        }
        i += n;
    }
    return true;
}

namespace {

void appendNarrow(QByteArray& out, const QString& text, int from, int to)
{
    for (int i = from; i < to; ++i)
        out.append(char(text.at(i).unicode() & 0xFF));
}

} // namespace

QByteArray percentDecodeToBytes(const QString& text)
{
    if (text.isEmpty())
        return QByteArray();
    if (!text.contains(QLatin1Char('%')))
        return narrowToBytes(text);
    QByteArray out;
    out.reserve(text.size());
    // Units before copied are already in the output; search is where to look for the next percent
    // sign.
    int copied = 0;
    int search = 0;
    const int size = text.size();
    for (;;) {
        int percent = text.indexOf(QLatin1Char('%'), search);
        if (percent < 0)
            break;
        // Neighbouring escapes are gathered in one run. In "a%41%42z" the run starts at 1 and ends
        // at 7 with the bytes "AB"; the "a" is written before it and the "z" by the final append.
        QByteArray run;
        int end = percent;
        while (end + 3 <= size && text.at(end) == QLatin1Char('%')) {
            int high = hexDigitValue(text.at(end + 1)), low = hexDigitValue(text.at(end + 2));
            if (high < 0 || low < 0)
                break;
            run.append(char(high * 16 + low));
            end += 3;
        }
        // A percent sign without two hex digits is ordinary text. Only search moves on, so the
        // sign is copied later with the stretch around it.
        if (run.isEmpty()) {
            search = percent + 1;
            continue;
        }
        appendNarrow(out, text, copied, percent);
        out.append(run);
        copied = search = end;
    }
    appendNarrow(out, text, copied, size);
    return out;
}

QString percentDecode(const QString& text, const QString& charset)
{
    QByteArray bytes = percentDecodeToBytes(text);
    if (bytes.isEmpty())
        return QString();
    bool error = false;
    if (!charset.isEmpty()) {
        QString decoded = decodeWithCharset(charset, bytes.constData(), bytes.size(), error);
        if (!error)
            return decoded;
    }
    // UTF-8 must come before GBK, because many UTF-8 sequences also decode as GBK without an error
    // and would give wrong characters.
    if (isValidUTF8(bytes.constData(), bytes.size())) {
        QString decoded = decodeUTF8(bytes.constData(), bytes.size(), error);
        if (!error)
            return decoded;
    }
    // Each decode sets error afresh, so an earlier failed attempt does not count against this one.
    QString decoded = decodeGBK(bytes.constData(), bytes.size(), error);
    if (!error)
        return decoded;
    return text;
}

void emptyString(QString& out)
{
    out = QStringLiteral("");
}
