#pragma once
#include "foundation/settings/ClientIdentity.h"
#include "foundation/thread/Timer.h"
#include "net/params/PageBusinessConfig.h"
#include "net/params/VqExtParam.h"
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>
#include <functional>
#include <vector>

// The client's values the parameter strings are built from.
struct ClientParamValues {
    ClientIdentity identity;
    QString userAgent; // the settings manager's User-Agent
};

// One public-parameter item of the server, its three fields as bytes (UTF-8).
struct PubParamFields {
    QByteArray code, val, doms;
};

// The extension parameters the client adds to requests for the maker's pages
// ("vq_ext_info.dat", scrambled) and the public-information table
// ("brisenda_pubinfo.ini"), both in the configuration folder, and the client
// parameter strings built from them and the client's values. Engine thread only.
class VqPageBusinessManager {
public:
    // Created on first use with the bundle's configuration and the settings
    // manager's values.
    static VqPageBusinessManager& instance();
    static bool exists();
    static void destroyInstance();

    // Loads both files.
    explicit VqPageBusinessManager(const PageBusinessConfig& config);
    ~VqPageBusinessManager();
    VqPageBusinessManager(const VqPageBusinessManager&) = delete;
    VqPageBusinessManager& operator=(const VqPageBusinessManager&) = delete;

    // Where the client's values come from (the settings manager by default).
    void setValuesSource(std::function<ClientParamValues()> source) { m_valuesSource = std::move(source); }

    // Records of the server's public-parameter message, added unchecked.
    void addPubParamItems(const std::vector<PubParamFields>& items);
    // A record of an own page element: Base64, scrambled, checked.
    bool addRecord(const QString& hostName, const QString& text);
    void addExtParam(const VqExtParam& record);
    // The record's value, or a null string.
    QString lookupValue(const QString& code) const;
    // The record's value when its domains allow the host, else null.
    QString extValueForHost(const QString& host, const QString& code) const;
    // The host is one of the maker's domains or lies beneath one.
    bool isOwnHost(const QString& host) const;
    QString pubInfo(const QString& key) const { return m_pubInfo.value(key); }
    const QHash<QString, VqExtParam>& extParams() const { return m_extParams; }
    bool savePending() const { return m_saveTimer.isActive(); }

    // Client parameter strings (ClientParamStrings.cpp).
    // The URL with the codes of its "vq_param_str=" expanded; null without one.
    QString expandVqParamStr(const QString& url) const;
    // The device parameters after "vq_support_flash=" for own hosts; null otherwise.
    QString expandSupportFlash(const QString& url) const;
    // The client parameter string with its vcode; encoded: Base64, kept for
    // the life of the process once made.
    QString vqcparaValue(bool encoded);
    // Whether a request for the URL carries the "Vqcpara" header.
    bool wantsClientParamHeader(const QString& url) const;
    // Whether the host gets the parameter cookie by the suffix rule.
    bool takesParamCookieBySuffix(const QString& host) const;

    const PageBusinessConfig& config() const { return m_config; }

private:
    void loadExtFile();
    void saveExtFile();
    void loadPubInfo();
    void savePubInfo();
    void onSaveTimer(Timer<VqPageBusinessManager>*);
    ClientParamValues values() const;

    PageBusinessConfig m_config;
    Timer<VqPageBusinessManager> m_saveTimer;
    QHash<QString, VqExtParam> m_extParams;
    QHash<QString, QString> m_pubInfo;
    QString m_encodedClientParams;
    std::function<ClientParamValues()> m_valuesSource;
};

// The server's public-parameter message (services' PubParamData: repeated
// items with byte fields code, val and doms) handed to the manager.
template<typename PubParamMessage>
void addPubParamMessage(VqPageBusinessManager& manager, const PubParamMessage& message)
{
    std::vector<PubParamFields> items;
    for (int i = 0; i < message.items.size(); ++i) {
        const auto& item = message.items.get(i);
        items.push_back({ item.code.toByteArray(), item.val.toByteArray(), item.doms.toByteArray() });
    }
    manager.addPubParamItems(items);
}
