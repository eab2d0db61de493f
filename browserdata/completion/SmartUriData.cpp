/*
 * Loads the completion tables once from the resource configuration, with built-in defaults for the
 * prefixes, the country code and the education ending, while the other lists stay empty if not
 * configured.
 */
#include "browserdata/completion/SmartUriData.h"

#include "foundation/resources/ResourceConfig.h"

namespace {

QString entry(const ResourceConfig& config, const char* name, const char* fallback)
{
    const QString value = config.string(QString::fromLatin1(name));
    return value.isEmpty() ? QString::fromLatin1(fallback) : value;
}

QStringList list(const ResourceConfig& config, const char* name, const char* fallback)
{
    return entry(config, name, fallback).split(QLatin1Char(','), Qt::SkipEmptyParts);
}

} // namespace

const SmartUriData& SmartUriData::instance()
{
    static const SmartUriData* data = new SmartUriData(ResourceConfig::instance());
    return *data;
}

SmartUriData::SmartUriData(const ResourceConfig& config)
    : m_prefixes(list(config, "prefix", "www.,bbs."))
    , m_longSuffixes(list(config, "long_suffix", ""))
    , m_shortSuffixes(list(config, "short_suffix", ""))
    , m_countryCode(entry(config, "country_code", ".cn"))
    , m_eduSuffix(entry(config, "edu_web_suffix", ".edu"))
    , m_commonSites(list(config, "common_sites", ""))
{
}
