/*
 * Recognises the browser's own "ext:" commands against a fixed list. The table is empty until
 * build() runs, and before that every address counts as no command. The yes-or-no test reduces the
 * address to its lower-cased name first, while the kind lookup takes the text exactly as given, so
 * "ext:Quit" passes the first and gets 1 from the second.
 */
#include "foundation/settings/ExtCommandTable.h"

namespace {

constexpr int kCommandKind = 2;
constexpr int kNotACommand = 1;

constexpr const char* kCommands[] = {
    "ext:startpage", "ext:refresh", "ext:forward", "ext:back", "ext:quit", "ext:bookmark",
    "ext:add_favorite", "ext:help", "ext:pageinfo", "ext:upload_favo", "ext:close_window",
    "ext:fresh_us_data", "ext:traffic_share", "ext:traffic_clear", "ext:traffic_howtosave",
    "ext:trafficstatpage", "ext:show_traffic_stat", "ext:help_opensetting", "ext:help_checkupdate",
    "ext:add_download_task", "ext:back_to_app", "ext:call_camera_plugin",
};

} // namespace

void ExtCommandTable::build()
{
    m_kinds.clear();
    for (const char* command : kCommands)
        m_kinds.insert(QString::fromLatin1(command), kCommandKind);
}

QString ExtCommandTable::commandName(const QString& address)
{
    if (!address.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive))
        return QString();
    int end = 4;
    while (end < address.size()) {
        const QChar c = address.at(end);
        // isLetterOrNumber() also accepts letters beyond ASCII, so the 0x7f bound is what ends the
        // name at them. In "ext:Quit?x" the scan stops at index 8.
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')) || c.unicode() > 0x7f)
            break;
        ++end;
    }
    return address.left(end).toLower();
}

bool ExtCommandTable::isExtCommand(const QString& address) const
{
    // A form or a link may add anything after the name ("ext:quit?x"): the
    // name decides.
    const QString name = commandName(address);
    return !name.isNull() && m_kinds.contains(name);
}

int ExtCommandTable::kind(const QString& address) const
{
    return m_kinds.value(address, kNotACommand);
}
