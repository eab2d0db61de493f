#pragma once
#include <QHash>
#include <QString>

// The browser's own "ext:" command addresses, each with its kind (2).
class ExtCommandTable {
public:
    // Empties the table and adds the fixed commands.
    void build();
    // The address names one of the commands, whatever its case and whatever
    // follows the name (a query, a fragment, a path).
    bool isExtCommand(const QString& address) const;
    // "ext:" and the name the address begins with, lower-cased: the name is
    // the run of letters, digits and "_" after "ext:". Null without "ext:".
    static QString commandName(const QString& address);
    // The command's kind for the address as written (not lower-cased); 1 when
    // it is not a command.
    int kind(const QString& address) const;
    int size() const { return m_kinds.size(); }

private:
    QHash<QString, int> m_kinds;
};
