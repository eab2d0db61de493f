#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>

class IniFile;

// The deployment's values for the page business parameters and the client
// parameter strings: the maker's domains and hosts, and the keys shared with
// the maker's pages and servers. They are settings in section [PageBusiness]
// of the bundle's defaults, never literals in code.
struct PageBusinessConfig {
    static constexpr const char* kSection = "PageBusiness";

    // Three suffixes beginning with "."; the first is the primary domain.
    QStringList ownDomains;
    // The two suffixes whose hosts get the parameter cookie without being
    // listed in the own-hosts table.
    QStringList cookieDomains;
    // Hosts under the primary domain that never get the "Vqcpara" header,
    // and test hosts that do.
    QStringList headerExcludedHosts;
    QStringList headerTestHosts;
    QByteArray pageXorKey;         // 4 bytes: unscrambles records of pages
    uint32_t checkStart = 0;       // the record check hash
    uint32_t checkMultiplier = 0;
    QString checkSuffix;
    QByteArray vcodeToken;         // 15 ASCII characters
    QString clientIp;              // the fixed private address of "ip="

    // False with a reason when a value is missing or malformed.
    static bool fromIni(const IniFile& ini, PageBusinessConfig& out, QString* error = nullptr);
    static bool loadFromFile(const QString& path, PageBusinessConfig& out, QString* error = nullptr);
    // From "Brisenda/setting/defsetting.ini" of the bundle.
    static bool loadFromBundle(PageBusinessConfig& out, QString* error = nullptr);
};
