#pragma once
#include <QString>
#include <vector>

// The typed-address file ("inputurl"): one address per line, read only.
class InputUrlFile {
public:
    static constexpr int kMaxEntries = 30;

    explicit InputUrlFile(const QString& path);

    // Up to 30 entries in file order, each the text of its line before the
    // first CR; an empty line or the end of the file stops. Empty when the
    // file is missing or unreadable.
    std::vector<QString> read() const;

private:
    QString m_path;
};
