#pragma once
#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/config/XMLConfig.h"
#include "foundation/languages/ILanguageNotify.h"

// One language file of the bundle.
struct LanguageEntry {
    QByteArray name;
    QByteArray filePath;
    bool enabled = false;
};

// The language service: finds the ".xml" language files of "res/Languages"
// (sorted by name, so language 0 is the same on every run), loads one and
// answers key lookups. Main thread only.
class LanguageImpl : public ILanguageNotify {
public:
    // An observer of the user interface: told after the language changed.
    using Observer = std::function<void()>;

    // Without the service: the key itself. Else the text of the key with
    // spaces read as "_", or "" when the language has no such key.
    static QString localizedString(const QString& key);
    static LanguageImpl* instance();
    // Observers are matched by owner for removal; without the service nothing happens.
    static void addObserver(const void* owner, Observer observer);
    static void removeObserver(const void* owner);

    const QByteArray* lookupText(const QByteArray& key);
    int loadLanguages(const QString& folder);
    static bool readLanguageHeader(const QString& path, LanguageEntry& entry);
    bool selectLanguage(int index);

    int currentIndex() const { return m_current; }
    const std::vector<LanguageEntry>& languages() const { return m_languages; }

    void onLanguageChanged() override;

    ~LanguageImpl() override;

private:
    friend void createLanguageService();
    friend void destroyLanguageService();
    LanguageImpl();

    std::vector<LanguageEntry> m_languages;
    int m_current = -1;
    XMLConfig m_document;
    std::unique_ptr<std::vector<std::pair<const void*, Observer>>> m_observers;
};

void createLanguageService();
void destroyLanguageService();

// The bundle folder (the binary's folder, holding "res/"), without a trailing
// "/": the device helpers' one bundle path.
QString bundlePath();
// For tests: another bundle folder; an empty path restores the binary's folder.
void setBundlePath(const QString& path);
// True when bundle + "/" + relative names an existing file (not a folder).
bool existsInBundle(const QString& relative);
