#pragma once
#include <QHash>
#include <QString>

// The browser's own "ext:" command addresses, each with its kind (2).
class ExtCommandTable {
public:
    // Empties the table and adds the fixed commands.
    void build();
    // The address, lower-cased, is one of the commands.
    bool isExtCommand(const QString& address) const;
    // The command's kind for the address as written (not lower-cased); 1 when
    // it is not a command.
    int kind(const QString& address) const;
    int size() const { return m_kinds.size(); }

private:
    QHash<QString, int> m_kinds;
};
