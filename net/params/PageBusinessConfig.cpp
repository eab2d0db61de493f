/*
 * Reads the page business settings from an ini file and accepts them as a whole or not at all. The
 * two load functions find the file and pass it to fromIni, which reads every key into a local
 * copy, then checks the formats, and assigns the caller's object last. After a failure that object
 * is unchanged, and the error text, if asked for, holds the first reason met.
 */
#include "net/params/PageBusinessConfig.h"
#include "foundation/config/IniFile.h"
#include "foundation/device/DeviceHelpers.h"

namespace {
QString valueOf(const IniFile& ini, const char* key, bool& ok, QString* error)
{
    QString text;
    if (!ini.readValue(QLatin1String(PageBusinessConfig::kSection), QLatin1String(key), text)) {
        // The flag is shared by all reads of one load, so only the first missing key writes its
        // message.
        if (ok && error)
            *error = QStringLiteral("[%1] %2 is missing").arg(QLatin1String(PageBusinessConfig::kSection), QLatin1String(key));
        ok = false;
        return QString();
    }
    text = text.trimmed();
    // Blanks outside the quotes are already trimmed, while those inside survive. The size test
    // leaves a lone quote mark as it is.
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    return text;
}

QStringList listOf(const IniFile& ini, const char* key, bool& ok, QString* error)
{
    QStringList items;
    // Both a missing key and an empty value give an empty list; only the missing key clears ok.
    // That is why fromIni tests OwnDomains for emptiness separately.
    for (const QString& item : valueOf(ini, key, ok, error).split(QLatin1Char(','), Qt::SkipEmptyParts))
        items << item.trimmed().toLower();
    return items;
}

bool fail(QString* error, const QString& why)
{
    if (error)
        *error = why;
    return false;
}
}

bool PageBusinessConfig::fromIni(const IniFile& ini, PageBusinessConfig& out, QString* error)
{
    bool ok = true;
    PageBusinessConfig c;
    c.ownDomains = listOf(ini, "OwnDomains", ok, error);
    c.cookieDomains = listOf(ini, "CookieDomains", ok, error);
    c.headerExcludedHosts = listOf(ini, "HeaderExcludedHosts", ok, error);
    c.headerTestHosts = listOf(ini, "HeaderTestHosts", ok, error);
    const QString xorKey = valueOf(ini, "PageXorKey", ok, error);
    const QString start = valueOf(ini, "CheckStart", ok, error);
    const QString multiplier = valueOf(ini, "CheckMultiplier", ok, error);
    c.checkSuffix = valueOf(ini, "CheckSuffix", ok, error);
    c.vcodeToken = valueOf(ini, "VcodeToken", ok, error).toLatin1();
    c.clientIp = valueOf(ini, "ClientIp", ok, error);
    if (!ok)
        return false;
    if (c.ownDomains.isEmpty())
        return fail(error, QStringLiteral("OwnDomains names no domain"));
    // The length test refuses a bare ".", which names no domain.
    for (const QString& d : c.ownDomains + c.cookieDomains) {
        if (!d.startsWith(QLatin1Char('.')) || d.size() < 2)
            return fail(error, QStringLiteral("domain suffix %1 must begin with \".\"").arg(d));
    }
    c.pageXorKey = QByteArray::fromHex(xorKey.toLatin1());
    // fromHex skips characters that are not hexadecimal, so both sizes are tested: "12xy3456" has
    // 8 characters but yields 3 bytes, and "12 34 56 78" yields 4 bytes but has 11 characters.
    if (xorKey.size() != 8 || c.pageXorKey.size() != 4)
        return fail(error, QStringLiteral("PageXorKey must be 8 hexadecimal digits"));
    bool okStart = false, okMultiplier = false;
    c.checkStart = start.toUInt(&okStart, 16);
    c.checkMultiplier = multiplier.toUInt(&okMultiplier, 16);
    // Multiplying by an odd number maps the 32-bit values one to one, while an even multiplier
    // would clear the lowest bit of the hash at every step.
    if (!okStart || !okMultiplier || (c.checkMultiplier & 1) == 0)
        return fail(error, QStringLiteral("CheckStart and CheckMultiplier must be hexadecimal, the multiplier odd"));
    if (c.vcodeToken.size() != 15)
        return fail(error, QStringLiteral("VcodeToken must be 15 characters"));
    out = c;
    return true;
}

bool PageBusinessConfig::loadFromBundle(PageBusinessConfig& out, QString* error)
{
    return loadFromFile(bundleResourcePath() + QStringLiteral("/Brisenda/setting/defsetting.ini"), out, error);
}

bool PageBusinessConfig::loadFromFile(const QString& path, PageBusinessConfig& out, QString* error)
{
    IniFile ini;
    if (!ini.loadFromFile(path))
        return fail(error, QStringLiteral("cannot read ") + path);
    return fromIni(ini, out, error);
}
