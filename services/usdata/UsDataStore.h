#pragma once
#include <QByteArray>
#include <QHash>
#include <QString>

class UsDataModel;

// File access of the user-data model: the identity file, the server list
// file and the resource files.
class UsDataStore {
public:
    explicit UsDataStore(UsDataModel& model) : m_model(model) { }

    // The key/value lines of "usbaseinfo.ini"; false when it does not read.
    bool loadUsBaseInfo(QHash<QString, QString>& values) const;
    bool saveUsBaseInfo() const;
    // Appends the entries of "usreslist.ini" to the model's list.
    bool loadUsResList() const;
    bool saveUsResList() const;

    // The help folder for "lp_help" and "lp_error", the user-data folder for
    // any other name. The name must be a plain file name (checked by the callers).
    static QString resourcePath(const QString& name);
    bool removeResource(const QString& name) const;
    // True when more than 0 bytes were written.
    bool writeResource(const QString& name, const QByteArray& bytes) const;
    // True when at least one byte was read.
    bool readResource(const QString& name, QByteArray& out) const;

private:
    UsDataModel& m_model;
};
