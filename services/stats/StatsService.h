#pragma once
#include "foundation/settings/ISettingChangeListener.h"
#include "services/server/IServerClient.h"
#include "services/stats/StatsData.h"
#include <QByteArray>
#include <QString>
#include <memory>

class ServerHandler;

// Counts how the browser is used (visited hosts, the settings in force when
// pages are shown, marker files of a run that did not end cleanly), keeps the
// counts in the "statsdata" file of the "config" folder and uploads them when
// a day has passed or 50 visits came at least 5 minutes after the last
// upload. Counts leave the tables only when the server has taken them. Main
// thread only.
class StatsService final : public IServerClient, public ISettingChangeListener {
public:
    static constexpr int kMaxBodyBytes = 10240;

    enum CrashMarker { AdaptMarker = 1, ZoomMarker = 2, RunMarker = 3, BackgroundMarker = 4, PluginMarker = 5 };

    // Created (data file read, crash markers checked) on first use.
    static StatsService* instance();
    static StatsService* existingInstance();
    static void destroyInstance();

    StatsService();
    ~StatsService() override;

    void addVisitedUrl(const QString& url, bool mobilePage, bool readAhead);
    void countFunStates();
    void setCrashFlag(int type, bool on);
    // Saves, and removes the markers of a running session: the next start
    // counts crash labels only after a run that did not end here.
    void endService();

    bool upload();
    void resetAndSave();
    bool save();
    bool load();
    bool isUploadDue(int kind, int count) const;
    bool isDisabled() const;

    // Builds the body (SyncData inside SyncMsg) from the current tables.
    bool buildUploadBody(QByteArray& body) const;
    bool sendTo(const QString& url);

    void onResponse(const QByteArray& body) override;
    void onError(const ResourceError& error) override;
    void settingsChanged() override;

    const StatsData& data() const { return m_data; }
    int visitCount() const { return m_visitCount; }
    bool isUploading() const { return m_handler != nullptr; }
    static QString dataFilePath();
    static QString markerPath(int type);

private:
    void count(const QString& label);
    void countKind(int kind);
    // The counts the server took leave the tables; the rest stay.
    void takeOffSent();
    void crashMarkerCheck();

    std::unique_ptr<ServerHandler> m_handler;
    StatsData m_data;
    // What the upload in flight carries.
    StatsData m_sent;
    int m_visitCount = 0;
    bool m_awaitingReply = false;
    bool m_fallbackTried = false;
    bool m_enablePlugin = false;
};
