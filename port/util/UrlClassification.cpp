/*
 * Sorts address strings: which may run as internal commands, which already have a scheme, and
 * which typed texts look like web addresses. Command checks weigh the address together with its
 * referrer. The typed-text check first completes the address with a scheme, then judges the host
 * as it was written, by IPv4 form or by its last label. A separate helper builds a URL whose
 * non-ASCII characters are escaped in a given text encoding.
 */
#include "port/util/UrlClassification.h"

#include "net/transaction/RequestingDocuments.h"

#include <QStringList>
#include <QTextCodec>
#include <algorithm>

namespace {

bool startsWithNoCase(const QString& text, const char* prefix)
{
    return text.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool isAlwaysAllowedCommand(const QString& address)
{
    // The quit command must match as a whole and in this case; the others are prefixes in either
    // case.
    return address == QLatin1String("ext:quit") || startsWithNoCase(address, "ext:scan_addr_book")
        || startsWithNoCase(address, "ext:fl:") || startsWithNoCase(address, "ext:settings/")
        || startsWithNoCase(address, "ext:app_is_id");
}

bool isTrustedReferrer(const QString& referrer)
{
    if (startsWithNoCase(referrer, "ext:"))
        return true;
    const QUrl url(referrer, QUrl::StrictMode);
    // Without a host there is nothing for the own-host check to compare.
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // The one own-host check of the network stack (dot boundary, bundle domains).
    return isTrustedDocument(referrer);
}

// Compared only with labels of three to six letters; a longer name added here would also need the
// length limit in isLikelyWebAddress raised.
const char* const kGenericTopLevelNames[] = {
    "com", "net", "org", "edu", "info", "gov", "mobi", "jobs", "asia", "biz", "name",
    "pro", "aero", "cat", "coop", "int", "mil", "museum", "tel", "travel", "post", "xxx",
};

// The host as written: the URL parser rewrites numeric hosts ("1.2.3"
// becomes "1.2.0.3") and lower-cases names.
QString writtenHost(const QString& address)
{
    const int start = address.indexOf(QLatin1String("//"));
    if (start < 0)
        return QString();
    int end = address.size();
    for (QChar stop : { QLatin1Char('/'), QLatin1Char('?'), QLatin1Char('#') }) {
        const int at = address.indexOf(stop, start + 2);
        if (at >= 0)
            end = std::min(end, at);
    }
    QString host = address.mid(start + 2, end - start - 2);
    host = host.mid(host.lastIndexOf(QLatin1Char('@')) + 1);
    // A bracketed IPv6 host has colons of its own, so it is not cut at the first one.
    if (!host.startsWith(QLatin1Char('['))) {
        const int colon = host.indexOf(QLatin1Char(':'));
        if (colon >= 0)
            host.truncate(colon);
    }
    return host;
}

} // namespace

bool isInternalCommandUrl(const QString& address, const QString& referrer)
{
    // The always-allowed commands (quit, address-book scan, settings, app
    // ids) are privileged: a web page never reaches them.
    if (isAlwaysAllowedCommand(address))
        return referrer.isEmpty() || isTrustedReferrer(referrer);
    // An empty referrer is enough for the commands above but not for other addresses.
    if (referrer.isEmpty())
        return false;
    return isTrustedReferrer(referrer);
}

bool hasLoadableSchemePrefix(const QString& address, bool withAbout)
{
    static const char* const schemes[] = { "http:", "https:", "file:", "ftp:", "mail:", "mailto:", "about:" };
    for (const char* scheme : schemes) {
        if (!withAbout && qstrcmp(scheme, "about:") == 0)
            continue;
        if (startsWithNoCase(address, scheme))
            return true;
    }
    return address.size() >= 2 && address.at(1) == QLatin1Char(':');
}

QString completeTypedAddress(const QString& address, bool withAbout)
{
    if (hasLoadableSchemePrefix(address, withAbout))
        return address;
    return QStringLiteral("http://") + address;
}

bool isIPv4Address(const QString& host)
{
    if (host.isEmpty() || host.startsWith(QLatin1Char('.')) || host.endsWith(QLatin1Char('.')))
        return false;
    const QStringList parts = host.split(QLatin1Char('.'));
    if (parts.size() != 4)
        return false;
    for (const QString& part : parts) {
        // With at most three characters, toInt below cannot overflow.
        if (part.isEmpty() || part.size() > 3)
            return false;
        // Compared with ASCII digits because QChar::isDigit would also accept those of other
        // scripts.
        for (QChar c : part) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                return false;
        }
        if (part.toInt() > 254)
            return false;
    }
    return true;
}

bool isLikelyWebAddress(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return false;
    const QString completed = completeTypedAddress(trimmed, false);
    const QUrl url(completed);
    if (!url.isValid() || url.host().isEmpty())
        return false;
    // QUrl would turn "1.2.3" into a four-part address that passes the IPv4 test; the written form
    // has three parts and fails it.
    QString host = writtenHost(completed);
    if (host.isEmpty())
        host = url.host();
    if (isIPv4Address(host))
        return true;
    const int dot = host.lastIndexOf(QLatin1Char('.'));
    // Refuses a host without a dot, such as "localhost", and one whose only dot comes first.
    if (dot <= 0)
        return false;
    const QString last = host.mid(dot + 1);
    for (QChar c : last) {
        if (!c.isLetter())
            return false;
    }
    // Two letters are taken as a country code without a list, so "example.de" passes.
    if (last.size() == 2)
        return true;
    // The bounds are the shortest and longest names in the table; an empty label after a trailing
    // dot also ends here.
    if (last.size() < 3 || last.size() > 6)
        return false;
    for (const char* name : kGenericTopLevelNames) {
        if (last == QLatin1String(name))
            return true;
    }
    return false;
}

QUrl urlWithEncoding(const QString& address, const QString& encodingName)
{
    QTextCodec* codec = encodingName.isEmpty() || encodingName.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) == 0
        ? nullptr
        : QTextCodec::codecForName(encodingName.toLatin1());
    // Reached for an empty name, for UTF-8 and for a name Qt has no codec for; QUrl then escapes
    // non-ASCII characters as UTF-8.
    if (!codec)
        return QUrl(address);
    // Only what is not ASCII is encoded (in runs, so surrogate pairs stay
    // whole); what the address already escapes stays.
    QByteArray out;
    for (int i = 0; i < address.size();) {
        if (address.at(i).unicode() < 0x80) {
            out.append(char(address.at(i).unicode()));
            ++i;
            continue;
        }
        int end = i;
        while (end < address.size() && address.at(end).unicode() >= 0x80)
            ++end;
        // In ISO-8859-1 "é" is the byte E9 and becomes "%E9". The uchar cast keeps bytes from 0x80
        // up from turning negative, and the padding gives small bytes their two digits.
        for (char byte : codec->fromUnicode(address.mid(i, end - i)))
            out.append('%').append(QByteArray::number(uchar(byte), 16).rightJustified(2, '0').toUpper());
        i = end;
    }
    // The bytes are already in encoded form, so the escapes just written are read as escapes and
    // not encoded again.
    return QUrl::fromEncoded(out);
}
