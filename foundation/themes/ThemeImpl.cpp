/*
 * Finds the installed themes, keeps one selected and builds image paths from it. Loading scans the
 * folder, keeps the enabled themes and selects the first; selecting loads that theme's info.xml
 * and then notifies the observers. Paths are put together on each request from the current index,
 * so they follow a new selection at once. createThemeService must run before instance() answers
 * anything but null.
 */
#include "foundation/themes/ThemeImpl.h"

#include <QDir>

#include "foundation/config/XMLParse.h"
#include "foundation/languages/LanguageImpl.h"

namespace {
ThemeImpl* s_service = nullptr;
}

void createThemeService()
{
    if (!s_service)
        s_service = new ThemeImpl;
}

void destroyThemeService()
{
    delete s_service;
    s_service = nullptr;
}

ThemeImpl* ThemeImpl::instance() { return s_service; }

ThemeImpl::ThemeImpl()
{
    // loadThemes selects a theme and so notifies the observers; this object stays out of the set
    // until its own set-up is done. During the load instance() still answers null, because
    // s_service is assigned after the constructor returns.
    leaveObserverSet();
    loadThemes(QStringLiteral("res/Themes"));
    joinObserverSet();
}

ThemeImpl::~ThemeImpl()
{
    m_document.load(QString());
    m_themes.clear();
}

QString ThemeImpl::image(const QString& name)
{
    if (!s_service)
        return name;
    return QString::fromUtf8(s_service->imagePath(name.toUtf8()));
}

QByteArray ThemeImpl::currentThemeFolder() const
{
    if (m_current < 0 || m_current >= int(m_themes.size()))
        return QByteArray();
    return m_themes[size_t(m_current)].folder;
}

namespace {
// Root "res/Themes", theme "Blue", sub "Images" and file "a.png" give
// "res/Themes/Blue/Images/a.png"; an empty root or sub is left out along with its slash.
QByteArray joinPath(const QByteArray& root, const QByteArray& theme, const QByteArray& sub, const QByteArray& file)
{
    QByteArray p = root;
    if (!p.isEmpty())
        p += '/';
    p += theme + '/';
    if (!sub.isEmpty())
        p += sub + '/';
    return p + file;
}
} // namespace

QByteArray ThemeImpl::themePath(const QByteArray& sub, const QByteArray& file) const
{
    return joinPath(m_folder, currentThemeFolder(), sub, file);
}

QByteArray ThemeImpl::commonPath(const QByteArray& sub, const QByteArray& file) const
{
    return joinPath(m_folder, "Common", sub, file);
}

QByteArray ThemeImpl::imagePath(const QByteArray& name) const
{
    QByteArray p = themePath("Images", name);
    // Only the theme's own path is tested; the "Common" path is answered whether or not the file
    // is there.
    if (!existsInBundle(QString::fromUtf8(p)))
        p = commonPath("Images", name);
    return p;
}

int ThemeImpl::loadThemes(const QString& folder)
{
    // The index is cleared together with the list it points into, and stays -1 when no theme can
    // be selected below.
    m_current = -1;
    m_themes.clear();
    m_folder = folder.isEmpty() ? QByteArray("Skins") : folder.toUtf8();
    QString path = bundlePath() + QLatin1Char('/') + QString::fromUtf8(m_folder);
    // Sorted: the file system's order would make theme 0 random.
    const QStringList names = QDir(path).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QString& name : names) {
        // "Common" holds the fallback files and is not a theme to select.
        if (name == QLatin1String("Common"))
            continue;
        ThemeEntry entry;
        // Unreadable and disabled themes are left out, so an index counts usable themes and not
        // folders.
        if (readThemeHeader(path + QLatin1Char('/') + name + QStringLiteral("/info.xml"), entry) && entry.enabled) {
            entry.folder = name.toUtf8();
            m_themes.push_back(entry);
        }
    }
    selectTheme(0);
    return int(m_themes.size());
}

bool ThemeImpl::readThemeHeader(const QString& path, ThemeEntry& entry)
{
    XMLParse parse;
    if (!parse.loadFile(path))
        return false;
    xmlNode* root = parse.child(nullptr, "Skin", 0);
    if (!root)
        return false;
    QByteArray name, disabled;
    parse.attribute(root, "name", name);
    entry.name = name;
    entry.enabled = true;
    // Only the exact value "yes" disables a theme; a missing attribute leaves it enabled.
    if (parse.attribute(root, "disabled", disabled) && disabled == "yes")
        entry.enabled = false;
    return true;
}

bool ThemeImpl::selectTheme(int index)
{
    if (index < 0 || index >= int(m_themes.size()))
        return false;
    QString bundle = bundlePath();
    QString path = bundle + (bundle.isEmpty() ? QString() : QStringLiteral("/")) + QString::fromUtf8(m_folder)
                   + QLatin1Char('/') + QString::fromUtf8(m_themes[size_t(index)].folder) + QStringLiteral("/info.xml");
    bool ok = m_document.load(path, "Skin");
    // The index moves before the observers are told, so that the paths they ask for already belong
    // to the new theme. After a failed load the index stays and nobody is told.
    if (ok) {
        m_current = index;
        notifyAll();
    }
    return ok;
}

bool ThemeImpl::selectThemeNamed(const QByteArray& wanted)
{
    if (wanted.isEmpty())
        return false;
    // Folder names are searched to the end first, so a matching folder wins over an earlier theme
    // whose display name is the same.
    for (size_t i = 0; i < m_themes.size(); ++i) {
        if (m_themes[i].folder == wanted)
            return selectTheme(int(i));
    }
    for (size_t i = 0; i < m_themes.size(); ++i) {
        if (m_themes[i].name == wanted)
            return selectTheme(int(i));
    }
    return false;
}
