#pragma once
#include "services/usdata/ISearchSiteSource.h"
#include "services/usdata/UsBaseInfo.h"
#include "services/usdata/UsDataStore.h"
#include "services/usdata/UsServerRes.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

class CmdDef;
class DownloadAdSet;
class NewDownloadAd;
class ResList;
class SearchSite;
class UsDataListener;

// What the user-data service learnt from the user-data servers: the identity
// block, the servers with the resources each delivered, the download-ad set
// and the service's listeners. Kept in "usbaseinfo.ini" and "usreslist.ini"
// under the user-data folder, each resource in a scrambled file of its own,
// the time of the last full update in "usdataupdatetime.dat" of the data
// root. Main thread only.
//
// Values the servers send that the two files could not read back (line
// breaks anywhere; ";" in addresses, names, infos and upload address texts)
// are refused as if they were empty.
class UsDataModel : public ISearchSiteSource {
public:
    // Defaults, then load().
    UsDataModel();
    ~UsDataModel() override;
    UsDataModel(const UsDataModel&) = delete;
    UsDataModel& operator=(const UsDataModel&) = delete;

    // Reads both files (defaults where they fail) and applies the stored
    // commands and download ads.
    void load();
    // Writes "usbaseinfo.ini", then "usreslist.ini"; failures are not reported.
    void save();

    // The identity block. The string setters ignore empty values and values
    // with line breaks; sn, sn2, dn and cpParam are also written into the
    // settings manager's client identity.
    const UsBaseInfo& baseInfo() const { return m_info; }
    void setSn(const QString& value);
    void setSn2(const QString& value);
    void setDn(const QString& value);
    void setExtParam(const QString& value);
    void setCpParam(const QString& value);
    void setUrlCmdMethod(const QString& value);
    void setUrlCmdParam1(const QString& value);
    void setUrlCmdUploadUrl(const QString& value);
    void setStFlag(int32_t value) { m_info.stFlag = value; }
    void setFlInternal(int32_t value) { m_info.flInternal = value; }
    void setFlCloseFlag(bool value) { m_info.flCloseFlag = value; }
    void setStatsSwitch(bool value) { m_info.statsSwitch = value; }
    const QString& passport() const { return m_passport; }

    // Servers.
    const UsServerList& serverList() const { return m_servers; }
    UsServerRes* mainEntry() const;
    // The main entry's address (also when empty), else the default.
    QString queryUrl() const;
    // [ServerDefaults] UsQueryAddr of the bundle's defaults, else the built-in address.
    static QString defaultQueryUrl();
    void setMainUrl(const QString& url);
    void resetServerList();
    void appendEntry(std::unique_ptr<UsServerRes> entry);
    int findEntryByUrl(const QString& url) const;
    void updateFromResList(const ResList& list);
    void putItem(const QString& address, std::unique_ptr<UsResItem> item);
    void removeItem(const QString& address, const QString& name);
    // Engine command 106 kind 4 with the name, then the stored file goes.
    void notifyResourceRemoved(const QString& name);

    // Resources, stored scrambled; read back with the M9 decoder.
    bool saveResource(const QString& name, const QByteArray& bytes);
    bool loadResource(const QString& name, QByteArray& out) const;
    std::unique_ptr<SearchSite> loadStoredSearchSite(const QString& name) override;
    std::unique_ptr<NewDownloadAd> loadStoredDownloadAd(const QString& name) const;
    std::unique_ptr<CmdDef> loadStoredCommands(const QString& name) const;

    // Appliers of resource contents.
    void applyStoredParams();
    void applyCommands(const CmdDef& commands);
    void applyDownloadAds(const NewDownloadAd& ads);
    DownloadAdSet* downloadAdSet() const { return m_adSet.get(); }

    // Update time and the initial-query marker.
    bool isUpdateDue() const;
    double readUpdateTime() const;
    bool writeUpdateTime(double time) const;
    bool createResInitFlag() const;
    bool resInitFlagExists() const;
    bool removeResInitFlag() const;

    // Initial data.
    bool needsInitialData(bool restore);
    void restoreInitialResources() const;

    // Listeners, each kept once, called in order; a listener may change the
    // list while it is being called.
    void addListener(UsDataListener* listener);
    void removeListener(UsDataListener* listener);
    void notifyAdList();
    void notifySucceeded();
    void notifyFailed();
    void notifySearchSite(SearchSite* site);

    // Folders and files.
    static QString usdataDirectory();
    static QString helpDirectory();
    static QString usBaseInfoPath();
    static QString usResListPath();
    static QString updateTimePath();
    static QString resInitFlagPath();
    UsDataStore& store() { return *m_store; }

    // A server-chosen text that the list file can hold: no line break, no ";".
    static bool isListText(const QString& text);
    // A server-chosen address the model keeps: http or https, and list text.
    static bool isListAddress(const QString& address);

private:
    void applyBaseInfo(const QHash<QString, QString>& values);
    template <class Notify>
    void notifyEach(Notify notify);

    UsBaseInfo m_info;
    UsServerList m_servers;
    std::unique_ptr<DownloadAdSet> m_adSet;
    std::vector<UsDataListener*> m_listeners;
    std::unique_ptr<UsDataStore> m_store;
    QString m_passport;
};
