#pragma once
#include <QByteArray>
#include <QString>

namespace platform {

// Keys the browser keeps outside its data root, so a copied or shared data
// root does not carry them: one file of random bytes per key name in a
// folder only the user may enter ($XDG_CONFIG_HOME/brisenda/keys/, folder
// 0700, files 0600). This guards the data root, not the user's own
// processes. Any thread; a key is made once and kept.
class SecureKeyStore {
public:
    static constexpr int kKeyLength = 32;

    // The folder keys live in (a launch option sets it for tests); empty
    // text restores the default.
    static void setFolder(const QString& folder);
    static QString folder();

    // The key of the name, made on first use; empty when it can be neither
    // read nor made (a file of another length, a folder that cannot be made).
    static QByteArray key(const QString& name);
};

} // namespace platform
