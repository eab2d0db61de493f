/*
 * Builds the user agent strings and the build stamp. The default agent is put together from the
 * system version and the device model, and userAgentForType chooses between that string, passed in
 * by the caller, and two fixed ones.
 */
#include "foundation/settings/UserAgent.h"

#include "foundation/device/DeviceHelpers.h"

#include <QStringList>
#include <cstdio>

namespace {

constexpr const char* kDesktopAgent =
    "Mozilla/5.0 (Windows; U; Windows NT 5.2; en-US) AppleWebKit/534.10 (KHTML, like Gecko) "
    "Chrome/8.0.558.0 Safari/534.10";
constexpr const char* kPhoneAgent =
    "Mozilla/5.0 (iPhone; U; CPU iPhone OS 3_1_3 like Mac OS X; en-us) AppleWebKit/528.18 (KHTML, like Gecko) "
    "Version/4.0 Mobile/7E18 Safari/528.16";
constexpr int kModelBufferSize = 10;
constexpr int kMaxModelLength = 8;

} // namespace

QString buildDefaultUserAgent(float osVersion, const QString& model)
{
    char version[32];
    std::snprintf(version, sizeof version, "%.6lg", double(osVersion));
    // A version of 4.3f prints as "4.3" and becomes "4_3"; 5.0f prints as "5" and has no
    // underscore.
    const QString versionText = QString::fromLatin1(version).replace(QLatin1Char('.'), QLatin1Char('_'));
    // A model of nine or more characters is dropped whole, not cut, which leaves "Model:" with
    // nothing after it.
    const QString shownModel = model.size() <= kMaxModelLength ? model : QString();
    return QStringLiteral("Mozilla/5.0 (iPad; U; CPU OS") + QLatin1Char(' ') + versionText + QLatin1Char(' ')
        + QStringLiteral("like Mac OS X; zh-cn") + QLatin1Char(' ') + QStringLiteral("Model:") + shownModel
        + QStringLiteral(") AppleWebKit/533.17.9 (KHTML, like Gecko) Version/5.0.2 Mobile/8C148 Safari/6533.18.5");
}

QString buildDefaultUserAgent()
{
    char buffer[kModelBufferSize];
    const char* model = deviceMachineName(buffer, sizeof buffer);
    return buildDefaultUserAgent(osVersionNumber(), model ? QString::fromLatin1(model) : QString());
}

QString userAgentForType(int type, const QString& defaultUserAgent)
{
    switch (type) {
    case 1:
        return defaultUserAgent;
    case 2:
        return QString::fromLatin1(kDesktopAgent);
    case 3:
        return QString::fromLatin1(kPhoneAgent);
    default:
        return QString();
    }
}

QString buildStampString(const char* date, const char* time)
{
    static const char* const months[] = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // __DATE__ pads a one-digit day with a second space, as in "Nov  1 2011". Skipping empty parts
    // keeps the day at index 1, and it is padded to "01" below.
    const QStringList dateParts = QString::fromLatin1(date).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    const QStringList timeParts = QString::fromLatin1(time).split(QLatin1Char(':'));
    if (dateParts.size() < 3)
        return QString();
    QString month;
    for (int i = 0; i < 12; ++i) {
        if (dateParts[0] == QLatin1String(months[i]))
            month = QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0'));
    }
    const QString day = QStringLiteral("%1").arg(dateParts[1].toInt(), 2, 10, QLatin1Char('0'));
    return dateParts[2] + month + day + timeParts.value(0);
}

QString buildStampString()
{
    // Both macros are fixed when this source file is compiled, so the stamp moves on only when
    // this file is built again.
    return buildStampString(__DATE__, __TIME__);
}
