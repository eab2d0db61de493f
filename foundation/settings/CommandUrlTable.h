#pragma once
#include <QHash>
#include <QString>

// One server command as the user-data service delivered it.
struct CommandUrlEntry {
    QString name;  // lower case
    QString url;
    QString extra;
    QString paramFlag;
};

// Server commands by lower-cased name; a name registered again replaces the
// earlier entry.
class CommandUrlTable {
public:
    const CommandUrlEntry& add(const QString& name, const QString& url, const QString& extra, const QString& paramFlag);
    // The url registered under the name lower-cased; empty when none.
    QString url(const QString& name) const;
    int size() const { return m_entries.size(); }

private:
    QHash<QString, CommandUrlEntry> m_entries;
};

// The address to load for an address typed, clicked or requested: up to five
// "ext:<kind>:" wrappers are peeled off (kinds a, e, wo, webkit, es, as,
// app_is_id), a bare host then gets "http://", and an "http://command" link
// with "command=<name>" maps to the registered url of that name followed by
// the link's query.
QString parseCommandUrl(const QString& address, const CommandUrlTable& commands);
