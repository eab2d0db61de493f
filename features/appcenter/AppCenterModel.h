#pragma once
#include "features/appcenter/AppCenterItemQueue.h"
#include "features/appcenter/AppCenterService.h"
#include "foundation/thread/Timer.h"
#include "hooks/IAppCenter.h"
#include "net/transaction/AppIdPost.h"
#include <QString>
#include <QUrl>
#include <functional>

class AppCenterItem;
class IAppBoxView;
class UnMessages;

// The apps of the app center: the user's and the server's, their install
// states and icons, kept in the app-center folder across restarts. Engine
// thread.
class AppCenterModel final : public IAppDataClient, public IAppCenter, public IAppIdSource {
public:
    // Messages to the shell (window command 58).
    enum ShellMessage { Refused = 3, RequestFailed = 4, TooManyApps = 5, AlreadyAdded = 6 };

    // The process's model, made on first use from the data root's folder.
    static AppCenterModel& instance();
    static bool exists();

    // Creates the folder when missing, copies the first-run templates while
    // there is no config, and reads the config.
    explicit AppCenterModel(const QString& folder);
    ~AppCenterModel() override;

    int count() const { return m_queue.count(); }
    AppCenterItem* itemAt(int index) const { return m_queue.itemAt(index); }
    bool contains(const QString& id) const;
    int userAppCount() const { return m_queue.userAppCount; }
    int appMessageCount() const { return m_queue.appMessageCount; }
    int tarnisMessageCount() const { return m_queue.tarnisMessageCount; }
    void setAppMessageCount(int n) { m_queue.appMessageCount = n < 1 ? 0 : n; }
    void setTarnisMessageCount(int n) { m_queue.tarnisMessageCount = n < 1 ? 0 : n; }
    const std::vector<int32_t>& deletedIds() const { return m_queue.deletedIds; }
    const QString& folder() const { return m_folder; }
    bool isRequestInFlight() const { return m_requestInFlight; }

    void setBox(IAppBoxView* box) { m_box = box; }
    void unregisterBox(IAppBoxView* box);
    IAppBoxView* box() const { return m_box; }

    // Which request addresses the service may be sent to: http(s) on the
    // maker's own hosts unless set otherwise.
    void setAddressCheck(std::function<bool(const QUrl&)> check) { m_addressCheck = std::move(check); }

    bool addApp(const QString& id, const QString& requestUrl, const QString& name) override;
    int applicationCount() const override { return userAppCount(); }
    void removeAt(int index, bool fromServer);
    int removeMissing(const std::vector<int32_t>& ids);
    void moveItem(int from, int to);
    void mergeFullList(const ResAppStore& reply);
    void applyMessageCounts(const UnMessages& messages);
    // Opening an app reads its messages.
    void clearMessagesOf(int index);

    void onAppData(const ResAppStore& reply) override;
    void onAppError(int code) override;
    void requestTimedOut(AppCenterItem& item);

    // The app-center tab's first click starts the apps left waiting.
    void resumeWaitingOnce();
    void startNextWaiting();
    void scheduleSave();
    bool savePending() const { return m_saveTimer.isActive(); }
    void repaintBox();
    void repaintView();
    void postAppCenterMessage(int code);

    // IAppIdSource: the ids of kind 0 (bit 1) and kind 1 (bit 2), in order.
    QString appIdList(int kindMask, QChar separator) const override;

private:
    int merge(const ResAppStore& reply, bool full);
    void startRequest(AppCenterItem& item);
    void copyFirstRunTemplates();
    void load();
    void save();
    void onSaveTimer(Timer<AppCenterModel>*);
    void onFailUrlTimer(Timer<AppCenterModel>*);
    void onFailedCleanupTimer(Timer<AppCenterModel>*);
    void onNextRequestTimer(Timer<AppCenterModel>*);

    QString m_folder;
    QString m_configPath;
    AppCenterItemQueue m_queue;
    AppCenterService m_service;
    IAppBoxView* m_box = nullptr;
    QString m_failUrl;
    bool m_requestInFlight = false;
    bool m_resumeWaiting = false;
    std::function<bool(const QUrl&)> m_addressCheck;
    Timer<AppCenterModel> m_saveTimer;
    Timer<AppCenterModel> m_failUrlTimer;
    Timer<AppCenterModel> m_failedCleanupTimer;
    Timer<AppCenterModel> m_nextRequestTimer;
};
