#pragma once
#include <QList>
#include <QPair>
#include <QString>
#include <utility>

// An ordered list of registrations by name, for seams every subsystem joins:
// the same name replaces its entry (an install may run twice), an empty
// value removes it, a new name goes last.
template <class T>
void setNamedEntry(QList<QPair<QString, T>>& entries, const QString& name, T value)
{
    for (int i = 0; i < entries.size(); ++i) {
        if (entries.at(i).first != name)
            continue;
        if (value)
            entries[i].second = std::move(value);
        else
            entries.removeAt(i);
        return;
    }
    if (value)
        entries.append({ name, std::move(value) });
}
