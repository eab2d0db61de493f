/*
 * Drives each app from request to result and keeps the queue, the box on the page and the files on
 * disk in step. An added app is Installing once its request goes out, or Waiting while another is
 * in flight; a reply turns it Ready through merge, while a refusal, an error or a timeout turns it
 * Failed. Failed apps are swept out by a timer, which then lets the next waiting app start.
 * Changes to the queue end in scheduleSave, and calls to the box are dropped while none is set.
 */
#include "features/appcenter/AppCenterModel.h"

#include "features/appcenter/AppCenterConfigFile.h"
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/IAppBoxView.h"
#include "foundation/files/AppFolders.h"
#include "foundation/files/WholeFileWriter.h"
#include "net/params/VqPageBusinessManager.h"
#include "platform/core/ThreadChecks.h"
#include "services/envelope/MessagePacker.h"
#include "services/proto/ResourceMessages.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

namespace {

// A refusal starts the last two delays together: the reply's address is opened after 1 second, and
// the apps still marked Failed go after 3.
const double requestLimitSeconds = 30.0;
const double failUrlDelaySeconds = 1.0;
const double failedCleanupSeconds = 3.0;

// Returns a reference to the pointer itself, so that instance() can fill it and the destructor can
// clear it.
AppCenterModel*& theModel()
{
    static AppCenterModel* model = nullptr;
    return model;
}

bool isOwnWebAddress(const QUrl& url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    return !url.host().isEmpty() && VqPageBusinessManager::instance().isOwnHost(url.host().toLower());
}

bool isWebAddress(const QString& address)
{
    const QString scheme = QUrl(address).scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

QString utf8(const PBBytes& bytes)
{
    return QString::fromUtf8(bytes.toByteArray());
}

} // namespace

// The pointer is set only after the constructor returns. Code that runs during construction,
// load() included, must therefore use the model it is handed: calling instance() there would find
// null and start building another one.
AppCenterModel& AppCenterModel::instance()
{
    platform::assertEngineThread();
    if (!theModel())
        theModel() = new AppCenterModel(appCenterDirectory());
    return *theModel();
}

bool AppCenterModel::exists()
{
    return theModel() != nullptr;
}

AppCenterModel::AppCenterModel(const QString& folder)
    : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
    , m_configPath(m_folder + QStringLiteral("AppCenterConfig"))
    , m_service(this)
    , m_addressCheck(isOwnWebAddress)
    , m_saveTimer(this, &AppCenterModel::onSaveTimer)
    , m_failUrlTimer(this, &AppCenterModel::onFailUrlTimer)
    , m_failedCleanupTimer(this, &AppCenterModel::onFailedCleanupTimer)
    , m_nextRequestTimer(this, &AppCenterModel::onNextRequestTimer)
{
    QDir().mkpath(m_folder);
    if (!QFile::exists(m_configPath))
        copyFirstRunTemplates();
    load();
}

// The constructor is public, so a model may exist beside the process's one; destroying such a
// model must leave the shared pointer alone.
AppCenterModel::~AppCenterModel()
{
    if (theModel() == this)
        theModel() = nullptr;
}

void AppCenterModel::copyFirstRunTemplates()
{
    QDirIterator it(m_folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString relative = path.mid(m_folder.size());
        // A file named init_AppCenterConfig is copied to AppCenterConfig beside it. QFile::copy
        // does not overwrite, so a file that already has the target name keeps its content.
        if (relative.contains(QLatin1String("init_")))
            QFile::copy(path, m_folder + QString(relative).remove(QLatin1String("init_")));
    }
}

void AppCenterModel::load()
{
    QFile file(m_configPath);
    if (!file.open(QIODevice::ReadOnly))
        return;
    AppCenterConfigFile::read(file.readAll(), m_queue, this);
    for (int i = 0; i < m_queue.count(); ++i) {
        AppCenterItem* item = m_queue.itemAt(i);
        item->loadIcon(m_folder);
        // Apps saved as Waiting are not requested during the load; the flag leaves that to
        // resumeWaitingOnce.
        if (item->status == AppCenterItem::Waiting)
            m_resumeWaiting = true;
    }
}

// Compares numbers, not text: " 42 " finds the app with id 42. Text that is not an int32 number
// gives false, the same as an unknown id.
bool AppCenterModel::contains(const QString& id) const
{
    bool ok = false;
    const int32_t value = id.trimmed().toInt(&ok);
    return ok && m_queue.indexOf(value) >= 0;
}

void AppCenterModel::unregisterBox(IAppBoxView* box)
{
    // A box that has already been replaced by another must not clear its successor.
    if (m_box == box)
        m_box = nullptr;
}

bool AppCenterModel::addApp(const QString& id, const QString& requestUrl, const QString& name)
{
    platform::assertEngineThread();
    if (contains(id)) {
        postAppCenterMessage(AlreadyAdded);
        return false;
    }
    // contains() also answers false for an id that does not parse, so the parse result has to be
    // tested here as well.
    bool ok = false;
    const int32_t value = id.trimmed().toInt(&ok);
    // The request carries the device's identity and the host's cookies: it
    // goes only where the app center's server is.
    if (!ok || !m_addressCheck || !m_addressCheck(QUrl(requestUrl)))
        return false;
    auto item = std::make_unique<AppCenterItem>(this);
    item->id = value;
    item->kind = AppCenterItem::UserAdded;
    item->name = oneLine(name);
    item->requestUrl = oneLine(requestUrl);
    // The reference stays valid after the move into the queue, because only the unique_ptr changes
    // hands, not the item.
    AppCenterItem& added = *item;
    if (m_requestInFlight)
        added.status = AppCenterItem::Waiting;
    else
        startRequest(added);
    m_queue.append(std::move(item));
    if (m_box) {
        m_box->addItems(1);
        m_box->scrollContainerToEnd();
    }
    scheduleSave();
    return true;
}

void AppCenterModel::startRequest(AppCenterItem& item)
{
    item.status = AppCenterItem::Installing;
    m_service.request(QString::number(item.id), item.requestUrl);
    m_requestInFlight = true;
    // A limit that is already running is kept and not extended.
    if (!item.requestTimer.isActive())
        item.requestTimer.startOneShot(requestLimitSeconds);
}

// Takes the first Waiting app in grid order, so moving apps also changes which one is requested
// next. Does nothing when none waits.
void AppCenterModel::startNextWaiting()
{
    for (int i = 0; i < m_queue.count(); ++i) {
        AppCenterItem& item = *m_queue.itemAt(i);
        if (item.status == AppCenterItem::Waiting) {
            startRequest(item);
            return;
        }
    }
}

void AppCenterModel::resumeWaitingOnce()
{
    if (!m_resumeWaiting)
        return;
    // Cleared before the start, so later calls do nothing; only load() sets the flag.
    m_resumeWaiting = false;
    startNextWaiting();
}

// Status 0 is a refusal and status 1 carries app data to merge; with another status the queue
// stays as it is. In each case the in-flight mark is cleared and the next waiting app is started
// from a timer callback, not from within this one.
void AppCenterModel::onAppData(const ResAppStore& reply)
{
    m_requestInFlight = false;
    if (reply.status == 0) {
        int last = -1;
        for (int i = 0; i < m_queue.count(); ++i) {
            AppCenterItem& item = *m_queue.itemAt(i);
            if (item.status == AppCenterItem::Installing) {
                // Marked Failed before removeAt runs, so removeAt no longer sees an installing app
                // and does not start the next one itself; the timer at the end of onAppData does
                // that.
                item.status = AppCenterItem::Failed;
                item.requestTimer.stop();
                last = i;
            }
        }
        // The refused app goes at once (through removeAt, so the counts stay
        // right); any other app the reply failed goes with the cleanup.
        if (last >= 0)
            removeAt(last, false);
        postAppCenterMessage(Refused);
        m_failUrl = oneLine(utf8(reply.url));
        m_failUrlTimer.startOneShot(failUrlDelaySeconds);
        m_failedCleanupTimer.startOneShot(failedCleanupSeconds);
        scheduleSave();
    } else if (reply.status == 1) {
        merge(reply, false);
    }
    m_nextRequestTimer.startOneShot(0);
    repaintBox();
}

void AppCenterModel::onFailUrlTimer(Timer<AppCenterModel>*)
{
    if (!m_box)
        return;
    // onAppData took the refused app out of the queue at once, but its cell on the page goes only
    // now.
    m_box->removeItems(1, false);
    // A server-chosen address is followed only on the web.
    if (isWebAddress(m_failUrl))
        m_box->loadInFrame(m_failUrl);
}

// The error names no app, so whatever is Installing counts as failed. The apps stay in the queue,
// shown as failed, until the cleanup timer removes them.
void AppCenterModel::onAppError(int)
{
    m_requestInFlight = false;
    for (int i = 0; i < m_queue.count(); ++i) {
        AppCenterItem& item = *m_queue.itemAt(i);
        if (item.status == AppCenterItem::Installing)
            item.status = AppCenterItem::Failed;
    }
    postAppCenterMessage(RequestFailed);
    m_failedCleanupTimer.startOneShot(failedCleanupSeconds);
    repaintBox();
}

void AppCenterModel::requestTimedOut(AppCenterItem& item)
{
    // An app that a reply has already made Ready is not failed by a late timeout.
    if (item.status == AppCenterItem::Ready)
        return;
    item.status = AppCenterItem::Failed;
    postAppCenterMessage(RequestFailed);
    m_failedCleanupTimer.startOneShot(failedCleanupSeconds);
    repaintBox();
}

void AppCenterModel::onFailedCleanupTimer(Timer<AppCenterModel>*)
{
    int removed = 0;
    // Runs from the end, so that an erase does not shift the indexes still to be visited.
    for (int i = m_queue.count() - 1; i >= 0; --i) {
        if (m_queue.itemAt(i)->status == AppCenterItem::Failed) {
            m_queue.remove(i, false, m_folder);
            ++removed;
        }
    }
    // The queue has already lost these apps, so the box is given just the number of cells to drop.
    if (m_box)
        m_box->removeItems(removed, true);
    m_nextRequestTimer.startOneShot(0);
    scheduleSave();
    repaintBox();
}

void AppCenterModel::onNextRequestTimer(Timer<AppCenterModel>*)
{
    startNextWaiting();
}

// Updates the apps already queued, appends the new ones and returns the change in the number of
// items. A full reply is the server's whole list, so listed apps absent from it are removed too:
// three new entries and one missing app give 3 - 1 = 2. A reply about a single app, with full
// false, removes nothing.
int AppCenterModel::merge(const ResAppStore& reply, bool full)
{
    int net = 0;
    std::vector<int32_t> listedIds;
    for (int i = 0; i < reply.items.size(); ++i) {
        const AppItem& entry = reply.items.get(i);
        listedIds.push_back(entry.app_id);
        // A full list does not bring back an app the user deleted. A reply to the user's own
        // request passes this test, and append then clears the deleted mark.
        if (full && m_queue.isDeleted(entry.app_id))
            continue;
        const int index = m_queue.indexOf(entry.app_id);
        std::unique_ptr<AppCenterItem> created;
        AppCenterItem* item = index >= 0 ? m_queue.itemAt(index) : nullptr;
        if (!item) {
            created = std::make_unique<AppCenterItem>(this);
            item = created.get();
        } else if (item->kind == AppCenterItem::UserAdded && entry.type == AppCenterItem::Listed) {
            // The item is already queued, so append will not run for it; the count must be
            // corrected here, before kind is overwritten. A new item is counted by append instead.
            --m_queue.userAppCount;
        }
        item->id = entry.app_id;
        item->kind = entry.type;
        item->deletable = entry.delete_;
        item->name = oneLine(utf8(entry.name));
        item->url = oneLine(utf8(entry.url));
        item->sumInfo = oneLine(utf8(entry.sum_info));
        item->iconType = entry.icon_type;
        item->iconId = bareFileName(QString::fromUtf8(entry.icon_id.toByteArray()));
        // With type 0 the icon is loaded from the folder; with type 1 its bytes come in the reply
        // and are also written to the folder, so that they are there after a restart.
        if (item->iconType == 0) {
            if (!item->iconId.isEmpty())
                item->loadIcon(m_folder);
        } else if (item->iconType == 1) {
            const QByteArray icon = entry.icon.toByteArray();
            item->setIconData(icon);
            writeWholeFile(item->iconFilePath(m_folder), icon);
        }
        item->messageCount = 0;
        item->status = AppCenterItem::Ready;
        // The answer has come, so the time limit must not fire for this app any more.
        item->requestTimer.stop();
        if (created) {
            // Appended only once its fields are filled, because append reads kind and id to keep
            // the counts and the deleted list.
            m_queue.append(std::move(created));
            ++net;
        }
    }
    if (full)
        net -= removeMissing(listedIds);
    scheduleSave();
    return net;
}

// The box learns only the net change: with two apps new and two gone, n is 0, no cells are added
// or removed, and the repaint shows the new content.
void AppCenterModel::mergeFullList(const ResAppStore& reply)
{
    const int n = merge(reply, true);
    if (m_box) {
        if (n > 0)
            m_box->addItems(n);
        else if (n < 0)
            m_box->removeItems(-n, false);
    }
    repaintBox();
}

void AppCenterModel::applyMessageCounts(const UnMessages& messages)
{
    bool applied = false;
    for (int i = 0; i < messages.msg.size(); ++i) {
        const UnMessage& message = messages.msg.get(i);
        const QByteArray body = message.body.toByteArray();
        if (message.type == 1000) {
            std::unique_ptr<Message> parsed = MessagePacker::createMessageForResourceType(10, body.constData(), body.size());
            // dynamic_cast of a null pointer gives null, so an empty result and a message of
            // another type are both caught by the one test below.
            const auto* counts = dynamic_cast<const AsMsgCounts*>(parsed.get());
            if (!counts)
                continue;
            int sum = 0;
            for (int j = 0; j < counts->msg_count.size(); ++j) {
                const AsMsgCount& count = counts->msg_count.get(j);
                const int index = m_queue.indexOf(count.app_id);
                // Unknown apps and negative counts are left out of the sum: counts of 3, -1 and 4
                // for known apps give 7.
                if (index < 0 || count.count < 0)
                    continue;
                m_queue.itemAt(index)->messageCount = count.count;
                sum += count.count;
            }
            setAppMessageCount(sum);
            applied = true;
        } else if (message.type == 1) {
            std::unique_ptr<Message> parsed = MessagePacker::createMessageForResourceType(11, body.constData(), body.size());
            const auto* community = dynamic_cast<const XqMsg*>(parsed.get());
            if (community && community->msg_count >= 0) {
                setTarnisMessageCount(community->msg_count);
                applied = true;
            }
        }
    }
    if (applied)
        repaintView();
    scheduleSave();
}

void AppCenterModel::clearMessagesOf(int index)
{
    AppCenterItem* item = m_queue.itemAt(index);
    if (!item)
        return;
    // Takes only this app's share off the total: with 5 unread in all and 3 here, 2 remain. The
    // item's own count must be read before it is zeroed.
    setAppMessageCount(std::max(0, m_queue.appMessageCount - item->messageCount));
    item->messageCount = 0;
    scheduleSave();
}

void AppCenterModel::removeAt(int index, bool fromServer)
{
    AppCenterItem* item = m_queue.itemAt(index);
    if (!item)
        return;
    // The queue destroys the item in remove(), so everything needed from it is read before that
    // call.
    const bool hadMessages = item->messageCount > 0;
    const bool wasInstalling = item->status == AppCenterItem::Installing;
    setAppMessageCount(m_queue.appMessageCount - item->messageCount);
    if (hadMessages)
        repaintView();
    m_queue.remove(index, fromServer, m_folder);
    // Removing the app whose request was out frees the slot, so the next waiting app starts at
    // once.
    if (wasInstalling) {
        m_requestInFlight = false;
        startNextWaiting();
    }
    scheduleSave();
}

// Only listed apps can go; the user's own stay even when the server does not name them. With
// listed apps 1, 2 and 3 and ids 1 and 3, app 2 is removed and the result is 1.
int AppCenterModel::removeMissing(const std::vector<int32_t>& ids)
{
    int removed = 0;
    for (int i = m_queue.count() - 1; i >= 0; --i) {
        const AppCenterItem& item = *m_queue.itemAt(i);
        if (item.kind == AppCenterItem::Listed && std::find(ids.begin(), ids.end(), item.id) == ids.end()) {
            // Removed as the server's doing, so the id is not remembered as deleted and a later
            // list can bring the app back.
            removeAt(i, true);
            ++removed;
        }
    }
    return removed;
}

void AppCenterModel::moveItem(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count())
        return;
    m_queue.move(from, to);
    scheduleSave();
}

// The files are written in onSaveTimer, not here, so this may be called in the middle of a change.
void AppCenterModel::scheduleSave()
{
    m_saveTimer.startOneShot(0);
}

void AppCenterModel::onSaveTimer(Timer<AppCenterModel>*)
{
    save();
}

void AppCenterModel::save()
{
    // The folder is made again in case it has gone since the constructor created it.
    QDir().mkpath(m_folder);
    writeWholeFile(m_configPath, AppCenterConfigFile::write(m_queue));
    writeWholeFile(m_folder + QStringLiteral("AppsList"), AppCenterConfigFile::writeAppsList(m_queue));
}

void AppCenterModel::repaintBox()
{
    if (m_box)
        m_box->repaintBox();
}

void AppCenterModel::repaintView()
{
    if (m_box)
        m_box->repaintView();
}

// The code is lost, not kept for later, when no box is set.
void AppCenterModel::postAppCenterMessage(int code)
{
    if (m_box)
        m_box->postAppCenterMessage(code);
}

// With ids 7, 9 and 12 of kinds 0, 1 and 0, mask 1 and a comma give "7,12", and mask 3 gives
// "7,9,12". An app of another kind is left out whatever the mask.
QString AppCenterModel::appIdList(int kindMask, QChar separator) const
{
    QStringList ids;
    for (int i = 0; i < m_queue.count(); ++i) {
        const AppCenterItem& item = *m_queue.itemAt(i);
        if ((item.kind == 0 && (kindMask & 1)) || (item.kind == 1 && (kindMask & 2)))
            ids << QString::number(item.id);
    }
    return ids.join(separator);
}
