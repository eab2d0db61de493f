/*
 * Finds the enabled language files of the bundle, loads one into m_document and answers text
 * lookups from it. loadLanguages builds the list from the file headers; selectLanguage loads the
 * chosen file and calls notifyAll, which reaches onLanguageChanged here and so the callbacks in
 * m_observers. The static methods work on the single object behind s_service, so
 * createLanguageService has to run first.
 */
#include "foundation/languages/LanguageImpl.h"

#include <QDir>
#include <QFileInfo>

#include "foundation/config/XMLParse.h"
#include "foundation/device/SystemDevice.h"

namespace {
// Null before creation, after destruction and also while the constructor runs, because the
// assignment follows it.
LanguageImpl* s_service = nullptr;

// Keys are at most 127 bytes; longer ones are cut.
constexpr int maxKeyBytes = 127;
} // namespace

QString bundlePath()
{
    return SystemDevice::instance().bundlePath();
}

void setBundlePath(const QString& path)
{
    SystemDevice::instance().setBundlePath(path);
}

bool existsInBundle(const QString& relative)
{
    return QFileInfo(bundlePath() + QLatin1Char('/') + relative).isFile();
}

void createLanguageService()
{
    if (!s_service)
        s_service = new LanguageImpl;
}

void destroyLanguageService()
{
    delete s_service;
    s_service = nullptr;
}

LanguageImpl* LanguageImpl::instance() { return s_service; }

LanguageImpl::LanguageImpl()
{
    // The first selection notifies nobody, this object included.
    leaveObserverSet();
    loadLanguages(QStringLiteral("res/Languages"));
    // From here on a language change reaches onLanguageChanged again.
    joinObserverSet();
}

LanguageImpl::~LanguageImpl()
{
    m_observers.reset();
    m_document.load(QString());
    m_languages.clear();
}

QString LanguageImpl::localizedString(const QString& key)
{
    if (!s_service)
        return key;
    // The limit counts UTF-8 bytes, not characters. "Save As" is looked up as "Save_As".
    QByteArray bytes = key.toUtf8().left(maxKeyBytes);
    bytes.replace(' ', '_');
    const QByteArray* text = s_service->lookupText(bytes);
    return text ? QString::fromUtf8(*text) : QString(QLatin1String(""));
}

// An empty function is refused because calling it would throw. One owner may register several
// observers; removeObserver drops them all.
void LanguageImpl::addObserver(const void* owner, Observer observer)
{
    if (!s_service || !observer)
        return;
    if (!s_service->m_observers) {
        s_service->m_observers = std::make_unique<std::vector<std::pair<const void*, Observer>>>();
        s_service->m_observers->reserve(15);
    }
    s_service->m_observers->emplace_back(owner, std::move(observer));
}

void LanguageImpl::removeObserver(const void* owner)
{
    if (!s_service || !s_service->m_observers)
        return;
    std::erase_if(*s_service->m_observers, [&](auto& o) { return o.first == owner; });
}

const QByteArray* LanguageImpl::lookupText(const QByteArray& key)
{
    return m_document.value("Text", key);
}

// Rebuilds the list and selects its first entry. The answer counts the enabled languages, whether
// or not that first one could be loaded.
int LanguageImpl::loadLanguages(const QString& folder)
{
    m_current = -1;
    m_languages.clear();
    QString path = bundlePath() + QLatin1Char('/') + (folder.isEmpty() ? QStringLiteral("Languages") : folder);
    // Sorted: the file system's order would make language 0 random.
    const QStringList names = QDir(path).entryList(QDir::Files, QDir::Name);
    for (const QString& name : names) {
        // The last dot decides and case matters: "de.v2.xml" is accepted, "de.XML" is not.
        int dot = name.lastIndexOf(QLatin1Char('.'));
        if (dot < 0 || name.mid(dot + 1) != QLatin1String("xml"))
            continue;
        LanguageEntry entry;
        if (readLanguageHeader(path + QLatin1Char('/') + name, entry) && entry.enabled)
            m_languages.push_back(entry);
    }
    // With an empty list this answers false and m_current stays -1.
    selectLanguage(0);
    return int(m_languages.size());
}

// Fills entry only when the file loads and has a "Language" root. A missing name is left empty,
// and only the exact value "yes" disables the language.
bool LanguageImpl::readLanguageHeader(const QString& path, LanguageEntry& entry)
{
    XMLParse parse;
    if (!parse.loadFile(path))
        return false;
    xmlNode* root = parse.child(nullptr, "Language", 0);
    if (!root)
        return false;
    QByteArray name, disabled;
    parse.attribute(root, "name", name);
    entry.enabled = true;
    if (parse.attribute(root, "disabled", disabled) && disabled == "yes")
        entry.enabled = false;
    entry.name = name;
    entry.filePath = path.toUtf8();
    return true;
}

bool LanguageImpl::selectLanguage(int index)
{
    if (index < 0 || index >= int(m_languages.size()))
        return false;
    bool ok = m_document.load(QString::fromUtf8(m_languages[size_t(index)].filePath), "Language");
    if (ok) {
        // The index is set before notifying so that observers already read the new one; a failed
        // load leaves it as it was and tells nobody.
        m_current = index;
        notifyAll();
    }
    return ok;
}

void LanguageImpl::onLanguageChanged()
{
    if (!m_observers)
        return;
    // A callback may add or remove observers, which would invalidate iterators into the live
    // vector, so the round uses the list as it was at its start.
    auto copy = *m_observers;
    for (auto& [owner, observer] : copy)
        observer();
}
