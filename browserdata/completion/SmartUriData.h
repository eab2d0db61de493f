#pragma once
#include <QString>
#include <QStringList>

class ResourceConfig;

// The tables that address completion generates addresses from: the res.ini
// Strings "prefix", "long_suffix", "short_suffix", "country_code",
// "edu_web_suffix" and "common_sites". Lists are split at "," with empty
// pieces dropped and nothing trimmed.
class SmartUriData {
public:
    // Built from the resource configuration on first use; never freed.
    static const SmartUriData& instance();
    explicit SmartUriData(const ResourceConfig& config);

    int prefixCount() const { return int(m_prefixes.size()); }
    const QString& prefixAt(int index) const { return m_prefixes[index]; }
    int longSuffixCount() const { return int(m_longSuffixes.size()); }
    const QString& longSuffixAt(int index) const { return m_longSuffixes[index]; }
    int shortSuffixCount() const { return int(m_shortSuffixes.size()); }
    const QString& shortSuffixAt(int index) const { return m_shortSuffixes[index]; }
    int commonSiteCount() const { return int(m_commonSites.size()); }
    const QString& commonSiteAt(int index) const { return m_commonSites[index]; }
    const QString& countryCode() const { return m_countryCode; }
    const QString& eduSuffix() const { return m_eduSuffix; }

    const QStringList& prefixes() const { return m_prefixes; }
    const QStringList& longSuffixes() const { return m_longSuffixes; }
    const QStringList& shortSuffixes() const { return m_shortSuffixes; }
    const QStringList& commonSites() const { return m_commonSites; }

private:
    QStringList m_prefixes;
    QStringList m_longSuffixes;
    QStringList m_shortSuffixes;
    QString m_countryCode;
    QString m_eduSuffix;
    QStringList m_commonSites;
};
