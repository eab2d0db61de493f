#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "foundation/config/XMLConfig.h"
#include "foundation/themes/ISkinNotify.h"

struct ThemeEntry {
    QByteArray folder;
    QByteArray name;
    bool enabled = false;
};

// The theme (skin) service: finds the theme folders of "res/Themes" (sorted
// by name, so theme 0 is stable), selects one and maps image names to
// bundle-relative paths in it, falling back to "Common". Main thread only.
class ThemeImpl : public ISkinNotify {
public:
    // Without the service the name itself; else imagePath of the name.
    static QString image(const QString& name);
    static ThemeImpl* instance();

    QByteArray currentThemeFolder() const;
    QByteArray themePath(const QByteArray& subfolder, const QByteArray& file) const;
    QByteArray commonPath(const QByteArray& subfolder, const QByteArray& file) const;
    QByteArray imagePath(const QByteArray& name) const;

    int loadThemes(const QString& folder);
    static bool readThemeHeader(const QString& path, ThemeEntry& entry);
    bool selectTheme(int index);
    // Selects the theme whose folder (or else display name) is the given one;
    // false, and the selection unchanged, when none is.
    bool selectThemeNamed(const QByteArray& folderOrName);

    int currentIndex() const { return m_current; }
    const std::vector<ThemeEntry>& themes() const { return m_themes; }
    void onSkinChanged() override { }

    ~ThemeImpl() override;

private:
    friend void createThemeService();
    friend void destroyThemeService();
    ThemeImpl();

    std::vector<ThemeEntry> m_themes;
    int m_current = -1;
    XMLConfig m_document;
    QByteArray m_folder;
};

void createThemeService();
void destroyThemeService();
