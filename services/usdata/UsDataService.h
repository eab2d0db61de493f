#pragma once
#include "foundation/thread/Timer.h"
#include "services/server/IServerClient.h"
#include <QString>
#include <QStringList>
#include <deque>
#include <memory>

class ResList;
class ServerHandler;
class UsData;
class UsDataListener;
class UsDataModel;
class UsItem;

// One queued user-data query: the address, the resources held or asked for
// (names and infos) and extra key_value pairs.
struct UsQueryRequest {
    QString url;
    QStringList names;
    QStringList infos;
    QStringList extraKeys;
    QStringList extraValues;

    void addResource(const QString& name, const QString& info)
    {
        names << name;
        infos << info;
    }
    void addPair(const QString& key, const QString& value)
    {
        extraKeys << key;
        extraValues << value;
    }
};

// Keeps the client's server-side configuration current: posts MarloParam
// queries to the user-data servers one at a time from a queue and applies
// each UsData reply's items to the model and its files, the settings, the
// engine side (command 106) and the listeners. Main thread only.
//
// A request that cannot be packed or sent is dropped with onUsDataFailed and
// the next one goes out, so the queue never stalls.
class UsDataService : public IServerClient {
public:
    // Created on first use; lives to the end of the process.
    static UsDataService* instance();
    static UsDataService* existingInstance();
    // For tests: a fresh service at the next instance().
    static void destroyInstance();

    UsDataService();
    ~UsDataService() override;
    UsDataService(const UsDataService&) = delete;
    UsDataService& operator=(const UsDataService&) = delete;

    // Queues the main query and starts sending; with recordTime a reply
    // writes the update time and removes the initial-query marker.
    void queryNow(bool recordTime);
    // Queues the resources that are due: 30 s after creation the first time,
    // then every 600 s; a clock set back only resets the reference time.
    void checkResUpdate();
    // Applies "vqm_def_home.dat" of the user-data folder as a reply; false
    // when it is missing, empty or does not unpack. Call while no exchange runs.
    bool loadDefaultHome(bool newInstall);
    // The dispatcher's user-data server becomes the main entry's address.
    void addServerUrl(const QString& url);
    void addListener(UsDataListener* listener);
    void removeListener(UsDataListener* listener);

    UsDataModel* model() const { return m_model.get(); }
    size_t queuedRequests() const { return m_queue.size(); }
    bool isSending() const { return m_handler != nullptr; }

    void onResponse(const QByteArray& body) override;
    void onError(const ResourceError& error) override;

    // The extra pairs of an upload address text ("xq", "as", "yz", "hz", "tp").
    static void collectUploadPairs(const QString& spec, UsQueryRequest& request);

private:
    void sendNext(Timer<UsDataService>*);
    void startSending();
    bool buildQuery(const UsQueryRequest& request, QByteArray& body) const;
    void applyReply(const UsData& reply, bool live);
    void applyItem(const UsItem& item);
    void dispatchResource(const QString& name, const QByteArray& bytes);
    void applyResList(const ResList& list);
    void queueDueResources();
    QString inFlightUrl() const;

    bool m_firstCheck = true;
    std::unique_ptr<UsDataModel> m_model;
    std::deque<std::unique_ptr<UsQueryRequest>> m_queue;
    double m_lastCheck = 0;
    Timer<UsDataService> m_sendTimer;
    std::unique_ptr<ServerHandler> m_handler;
    bool m_initItems = false;
    bool m_recordTime = false;
};
