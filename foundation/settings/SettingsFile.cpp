/*
 * Moves settings between the in-memory groups and an ini file, and does the same for a table of
 * zoom factors per host. Reading and writing both walk settingFields(), whose entries give the
 * section, the key, the text form and a function that finds the field in the values. readByForm
 * and writeByForm hold the conversions, while keys with rules of their own are picked out by name
 * around them. Nothing here opens or saves a file; the callers pass the IniFile in.
 */
#include "foundation/settings/SettingsFile.h"

#include "foundation/config/IniFile.h"
#include "foundation/config/IniSection.h"
#include "foundation/files/FilePaths.h"
#include "foundation/resources/ValueConversions.h"
#include "foundation/settings/SettingFields.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int kRecycleMin = 3600;     // one hour
constexpr int kRecycleMax = 604800;   // seven days
constexpr int kRecycleDefault = 86400;
constexpr int kSmallScreenNaviCounts = 5;
constexpr int kSmallScreenNaviCount = 4;

const QString kUserBaseInfo = QStringLiteral("UserBaseInfo");
const QString kCurrentVersion = QStringLiteral("CurrentVersion");
const QString kZoomSection = QStringLiteral("Default");

// Leaves out untouched when the text is not a number, and the result tells readZoomTable to skip
// that host.
bool parseZoom(const QString& text, float& out)
{
    bool ok = false;
    const float value = text.trimmed().toFloat(&ok);
    if (ok)
        out = value;
    return ok;
}

QStringList splitList(const QString& text)
{
    // joinList ends its text with a comma, so "classic,night," would give an empty third name if
    // empty parts were kept.
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

QString joinList(const QStringList& names)
{
    QString text;
    for (const QString& name : names)
        text += name + QLatin1Char(',');
    return text;
}

// Reads one value into its field by the field's form.
void readByForm(const SettingField& f, SettingValues& values, const QString& text)
{
    // The pointer type must agree with the form in the field table: std::get throws
    // std::bad_variant_access when, say, an Int entry points to a bool.
    const SettingFieldPtr ptr = f.field(values);
    switch (f.form) {
    case SettingForm::Bool:
        *std::get<bool*>(ptr) = parseBool(text);
        break;
    case SettingForm::IntBool:
        *std::get<bool*>(ptr) = valueToInt(text) != 0;
        break;
    case SettingForm::Int:
        *std::get<int*>(ptr) = valueToInt(text);
        break;
    case SettingForm::HexInt:
        *std::get<int*>(ptr) = parseHexOrInt(text);
        break;
    case SettingForm::Zoom: {
        float zoom = 0;
        parseZoom(text, zoom);
        *std::get<float*>(ptr) = zoom;
        break;
    }
    case SettingForm::Quoted:
        *std::get<QString*>(ptr) = stripQuotes(text);
        break;
    case SettingForm::Plain:
        *std::get<QString*>(ptr) = text;
        break;
    case SettingForm::List:
        *std::get<QStringList*>(ptr) = splitList(text);
        break;
    }
}

QString writeByForm(const SettingField& f, SettingValues& values)
{
    const SettingFieldPtr ptr = f.field(values);
    switch (f.form) {
    case SettingForm::Bool:
        return boolToString(*std::get<bool*>(ptr));
    case SettingForm::IntBool:
        return intToString(*std::get<bool*>(ptr) ? 1 : 0);
    case SettingForm::Int:
    // A value read as "0x10" is held as 16 and goes back as "16".
    case SettingForm::HexInt:
        return intToString(*std::get<int*>(ptr));
    case SettingForm::Zoom:
        return zoomToString(*std::get<float*>(ptr));
    case SettingForm::Quoted:
        return quoteString(*std::get<QString*>(ptr));
    case SettingForm::Plain:
        return *std::get<QString*>(ptr);
    case SettingForm::List:
        return joinList(*std::get<QStringList*>(ptr));
    }
    return QString();
}

// Compares the key alone, not the group, so a key with a special rule must be unique across all
// groups.
bool is(const SettingField& f, const char* key)
{
    return std::strcmp(f.key, key) == 0;
}

} // namespace

QString zoomToString(float zoom)
{
    char text[32];
    // Six digits hide the rounding of a float: 1.1f is 1.10000002 as a double and is written as
    // "1.1", while 1.0f becomes "1".
    std::snprintf(text, sizeof text, "%.6lg", double(zoom));
    return QString::fromLatin1(text);
}

void readSettingValues(const IniFile& ini, SettingValues& values, const SettingsReadContext& context)
{
    for (const SettingField& f : settingFields()) {
        const QString section = QString::fromLatin1(sectionName(f.group));
        const QString key = QString::fromLatin1(f.key);
        QString text;
        // A missing key normally keeps the field's present value. On a small screen the two item
        // counts are set to 5 and 4 instead, replacing whatever the values held before.
        if (!ini.readValue(section, key, text)) {
            if (context.smallScreen && is(f, "MyNaviItemCounts"))
                values.page.MyNaviItemCounts = kSmallScreenNaviCounts;
            else if (context.smallScreen && is(f, "MynaviItemCount"))
                values.record.MynaviItemCount = kSmallScreenNaviCount;
            continue;
        }
        if (is(f, "VQProxyMode")) {
            // The proxy mode never survives a restart.
            values.advance.VQProxyMode = 0;
        } else if (is(f, "CD_Recycle")) {
            const int seconds = parseHexOrInt(text);
            // Both limits are accepted. A value outside them, such as 3599, becomes 86400 and does
            // not keep the earlier setting.
            values.network.CD_Recycle = seconds >= kRecycleMin && seconds <= kRecycleMax ? seconds : kRecycleDefault;
        } else if (is(f, "VqproxyAddr") || is(f, "ZaviZideruZivi")) {
            if (!values.network.addressesAssigned)
                readByForm(f, values, text);
        } else if (is(f, "InitWindowStringIndex") || is(f, "InitWindowStringCount")) {
            // Takes at most the first two characters, so "123" is read as "12".
            readByForm(f, values, text.left(2));
        } else if (is(f, "SavePath") && context.isDefaultsFile) {
            // The quotes come off before the join, otherwise they would end up in the middle of
            // the path.
            QString path = context.storageRoot;
            joinPath(path, stripQuotes(text));
            values.download.SavePath = path;
        } else {
            readByForm(f, values, text);
        }
    }
}

QStringList writeSettingValues(const SettingValues& source, const QString& version, IniFile& ini)
{
    // The field functions take a non-const reference, so a const source can only be reached
    // through a copy.
    SettingValues values = source;
    QStringList refused;
    for (const SettingField& f : settingFields()) {
        const QString section = QString::fromLatin1(sectionName(f.group));
        QString text = writeByForm(f, values);
        // When the last used access point is "Default", that name is stored whatever AccessPoint
        // holds; only the text changes, not the values.
        if (is(f, "AccessPoint") && values.network.AccessPointLastUsed == QLatin1String("Default"))
            text = quoteString(QStringLiteral("Default"));
        // A refused value does not stop the loop; its key is noted and the remaining settings are
        // still written.
        if (!ini.writeValue(section, QString::fromLatin1(f.key), text))
            refused << QString::fromLatin1(f.key);
        if (is(f, "CurrentTheme"))
            ini.writeValue(section, QStringLiteral("ThemeMode"), QStringLiteral("3"));
    }
    if (!ini.writeValue(kUserBaseInfo, kCurrentVersion, quoteString(version)))
        refused << kCurrentVersion;
    return refused;
}

bool isWritableSettingText(const SettingField& field, const QString& text)
{
    switch (field.form) {
    case SettingForm::Quoted:
        // Tests the text as writeByForm would produce it, with the quotes already added, because
        // they decide what is allowed inside.
        return IniSection::isWritableValue(quoteString(text));
    case SettingForm::Plain:
        return IniSection::isWritableValue(text);
    default:
        return true; // numbers and booleans are written in their own forms
    }
}

QString recordedVersion(const IniFile& ini)
{
    QString text;
    if (!ini.readValue(kUserBaseInfo, kCurrentVersion, text))
        return QString();
    return stripQuotes(text);
}

QHash<QString, float> readZoomTable(const IniFile& ini)
{
    QHash<QString, float> zoom;
    const IniSection* section = ini.section(kZoomSection);
    // A file without the section gives an empty table, not an error.
    if (!section)
        return zoom;
    for (const auto& [host, text] : section->values()) {
        float factor = 0;
        if (parseZoom(text, factor))
            zoom.insert(host, factor);
    }
    return zoom;
}

QStringList writeZoomTable(const QHash<QString, float>& zoom, IniFile& ini)
{
    QStringList skipped;
    for (auto it = zoom.constBegin(); it != zoom.constEnd(); ++it) {
        if (!ini.writeValue(kZoomSection, it.key(), zoomToString(it.value())))
            skipped << it.key();
    }
    return skipped;
}
