/*
 * Keeps a fixed number of slots and a ranked list of visited sites that fills the automatic ones.
 * The n-th automatic slot shows the n-th ranked entry, so changing a slot's type or the list can
 * shift what later slots show. Edits and visits change the two lists and then call
 * notifyChanged(), which asks for missing icons, starts the save timer and calls the change
 * callback; icons come back through onIconReceived(). At start load() reads the text file that
 * save() writes, so readConfig() and save() must keep the same order of values.
 */
#include "features/mynavi/MyNaviModel.h"
#include "foundation/files/WholeLineReader.h"
#include "features/mynavi/NaviUrls.h"

#include "foundation/files/AppFolders.h"
#include "foundation/files/WholeFileWriter.h"
#include "platform/core/Clock.h"
#include "platform/core/ThreadChecks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cmath>

namespace {

const double kSaveDelay = 3.0;
const int kDay = 86400;

int nowSeconds()
{
    return int(platform::Clock::now());
}

// One stored value: a line break would shift every later record.
QByteArray storedLine(const QString& value)
{
    QString text = value;
    text.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.toUtf8() + '\n';
}


bool readRecord(WholeLineReader& reader, MyNaviItem& item)
{
    QString url, title;
    int score = 0, type = 0;
    if (!reader.next(url) || !reader.next(title) || !reader.nextInt(score) || !reader.nextInt(type))
        return false;
    item.reset();
    item.url = url;
    item.title = title;
    item.score = float(score) / 100.0f;
    item.type = type;
    return true;
}

} // namespace

MyNaviModel& MyNaviModel::instance()
{
    platform::assertEngineThread();
    static MyNaviModel* model = new MyNaviModel(myNaviDirectory());
    return *model;
}

MyNaviModel::MyNaviModel(const QString& folder)
    : m_folder(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'))
    , m_slots(kSlotCount)
    , m_icons(std::make_unique<NaviIconRequester>(*this, m_folder))
    , m_saveTimer(this, &MyNaviModel::saveTimerFired)
{
    QDir().mkpath(m_folder);
    load();
}

MyNaviModel::~MyNaviModel() = default;

int MyNaviModel::rankIndexOfSlot(int slot) const
{
    if (slot < 0 || slot >= kSlotCount || m_slots[slot].type != MyNaviItem::Automatic)
        return -1;
    int automatic = 0;
    // Counts the automatic slots up to this one: with types fixed, automatic, automatic, slot 2 is
    // the second and shows rank 1, or nothing when only one entry is ranked.
    for (int s = 0; s <= slot; ++s) {
        if (m_slots[s].type == MyNaviItem::Automatic)
            ++automatic;
    }
    const int rank = automatic - 1;
    return rank < int(m_ranked.size()) ? rank : -1;
}

// The pointer leads into a vector and must not be kept across an insertion or removal.
const MyNaviItem* MyNaviModel::itemAt(int slot) const
{
    if (slot < 0 || slot >= kSlotCount)
        return nullptr;
    if (m_slots[slot].type != MyNaviItem::Automatic)
        return &m_slots[slot];
    const int rank = rankIndexOfSlot(slot);
    return rank < 0 ? nullptr : &m_ranked[rank];
}

int MyNaviModel::findUrl(const std::vector<MyNaviItem>& list, const QString& url)
{
    const QString wanted = NaviUrls::normalize(url);
    for (size_t i = 0; i < list.size(); ++i) {
        if (NaviUrls::normalize(list[i].url) == wanted)
            return int(i);
    }
    return -1;
}

int MyNaviModel::findSite(const std::vector<MyNaviItem>& list, const QString& url)
{
    const QString site = NaviUrls::siteOf(url);
    for (size_t i = 0; i < list.size(); ++i) {
        // Blank automatic slots have no address and must not match.
        if (!list[i].url.isEmpty() && NaviUrls::sameSite(NaviUrls::siteOf(list[i].url), site))
            return int(i);
    }
    return -1;
}

int MyNaviModel::insertRanked(const MyNaviItem& item, bool append)
{
    int position = int(m_ranked.size());
    if (!append) {
        for (size_t i = 0; i < m_ranked.size(); ++i) {
            // An equal score gives way, so the latest visit leads: a 3 put into 5, 3, 3, 1 goes to
            // index 1.
            if (m_ranked[i].score <= item.score) {
                position = int(i);
                break;
            }
        }
    }
    m_ranked.insert(m_ranked.begin() + position, item);
    // One insertion can exceed the limit by one, so the surplus entry is at index kRankedLimit; it
    // may be the new entry itself.
    if (int(m_ranked.size()) > kRankedLimit)
        removeRanked(kRankedLimit, true);
    return position;
}

void MyNaviModel::removeRanked(int position, bool removeIcon)
{
    if (position < 0 || position >= int(m_ranked.size()))
        return;
    if (removeIcon)
        m_icons->removeCachedIcon(m_ranked[position].url);
    m_ranked.erase(m_ranked.begin() + position);
}

int MyNaviModel::addItem(int slot, const QString& url, const QString& title, bool replace)
{
    if (slot < 0 || slot >= kSlotCount || findUrl(m_slots, url) >= 0)
        return -1;
    // An address already ranked moves into the slot with its score and icon, so that it is not
    // shown twice.
    const int ranked = findUrl(m_ranked, url);
    if (ranked >= 0) {
        MyNaviItem entry = m_ranked[ranked];
        entry.title = title;
        entry.type = MyNaviItem::Fixed;
        removeRanked(ranked, false);
        m_slots[slot] = entry;
        notifyChanged();
        return slot;
    }
    MyNaviItem item;
    item.url = url;
    item.title = title;
    item.type = MyNaviItem::Fixed;
    // The rank must be read while the slot is still automatic. Without replace the entry stays
    // ranked and moves on to the next automatic slot.
    if (replace) {
        // Only the entry this slot shows goes: none for a fixed slot.
        removeRanked(rankIndexOfSlot(slot), false);
        m_slots[slot].reset();
    }
    m_slots[slot] = item;
    notifyChanged();
    return slot;
}

int MyNaviModel::modifyItem(int slot, const QString& url, const QString& title)
{
    if (slot < 0 || slot >= kSlotCount)
        return -1;
    const MyNaviItem* shown = itemAt(slot);
    if (shown && shown->url == url) {
        const_cast<MyNaviItem*>(shown)->title = title;
        notifyChanged();
        return slot;
    }
    return addItem(slot, url, title, false);
}

void MyNaviModel::removeItem(int slot)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    if (m_slots[slot].type != MyNaviItem::Automatic) {
        m_icons->removeCachedIcon(m_slots[slot].url);
        // A reset slot is automatic again and at once shows a ranked entry, if enough are left.
        m_slots[slot].reset();
        notifyChanged();
        return;
    }
    const int rank = rankIndexOfSlot(slot);
    if (rank < 0)
        return;
    removeRanked(rank, true);
    notifyChanged();
}

void MyNaviModel::lockItem(int slot)
{
    const int rank = rankIndexOfSlot(slot);
    if (rank < 0)
        return;
    // Removing the entry and fixing the slot cancel out for the other slots: with A, B, C in three
    // automatic slots, locking the middle one leaves A at rank 0 and C at rank 1, still in their
    // slots. The rank must be found and the entry copied before either step.
    MyNaviItem entry = m_ranked[rank];
    removeRanked(rank, false);
    entry.type = MyNaviItem::Fixed;
    m_slots[slot] = entry;
    notifyChanged();
}

void MyNaviModel::unlockItem(int slot)
{
    if (slot < 0 || slot >= kSlotCount || m_slots[slot].type != MyNaviItem::Fixed)
        return;
    MyNaviItem entry = m_slots[slot];
    entry.type = MyNaviItem::Ranked;
    // The score decides the place, so the entry may reappear in another slot or drop out of a full
    // list.
    insertRanked(entry, false);
    m_slots[slot].reset();
    notifyChanged();
}

void MyNaviModel::clearHistory()
{
    while (!m_ranked.empty())
        removeRanked(int(m_ranked.size()) - 1, true);
    for (MyNaviItem& item : m_slots) {
        if (item.type == MyNaviItem::Fixed)
            item.score = 0;
    }
    notifyChanged();
}

void MyNaviModel::recordVisit(const QString& url, const QString& title)
{
    platform::assertEngineThread();
    if (url.isEmpty() || url.startsWith(QLatin1String("ext:")))
        return;
    // Slots come first, so a visit to a site held in a slot adds no ranked entry; sites are
    // compared here, not whole addresses.
    const int fixed = findSite(m_slots, url);
    if (fixed >= 0) {
        m_slots[fixed].score += 1;
        notifyChanged();
        return;
    }
    const int ranked = findSite(m_ranked, url);
    if (ranked >= 0) {
        MyNaviItem entry = m_ranked[ranked];
        entry.score += 1;
        // Removed before it is inserted again: the list then stays within its limit and no other
        // entry is pushed out.
        removeRanked(ranked, false);
        insertRanked(entry, false);
        notifyChanged();
        return;
    }
    MyNaviItem entry;
    entry.url = url;
    entry.title = title;
    entry.type = MyNaviItem::Ranked;
    entry.score = 1;
    insertRanked(entry, false);
    notifyChanged();
}

void MyNaviModel::notifyChanged()
{
    QStringList missing;
    for (int s = 0; s < kSlotCount; ++s) {
        auto* item = const_cast<MyNaviItem*>(itemAt(s));
        if (item && (item->iconState == 0 || item->iconState == -1)) {
            missing << item->url;
            // Marked before the request goes out. An icon asked for but not received keeps -1 and
            // is asked for again at the next change.
            item->iconState = -1;
        }
    }
    if (!missing.isEmpty()) {
        const int now = nowSeconds();
        if (now - m_dayStart > kDay) {
            m_dayStart = now;
            m_requestsToday = 0;
        }
        m_icons->requestIcons(missing);
    }
    m_saveTimer.startOneShot(kSaveDelay);
    if (m_changed)
        m_changed();
}

void MyNaviModel::onIconReceived(const QString& url, const QByteArray& bytes)
{
    int found = findUrl(m_slots, url);
    MyNaviItem* item = found >= 0 ? &m_slots[found] : nullptr;
    if (!item) {
        found = findUrl(m_ranked, url);
        item = found >= 0 ? &m_ranked[found] : nullptr;
    }
    if (!item)
        return;
    item->takeIcon(bytes);
    // The callback is called directly: notifyChanged() would at once ask again for a picture that
    // did not decode.
    if (m_changed)
        m_changed();
}

void MyNaviModel::load()
{
    if (!QFileInfo::exists(configPath())) {
        // Initial data lies beside under "init_" names.
        const QDir folder(m_folder);
        for (const QString& name : folder.entryList(QDir::Files)) {
            if (!name.contains(QLatin1String("init_")))
                continue;
            QString target = name;
            target.remove(QLatin1String("init_"));
            QFile::copy(m_folder + name, m_folder + target);
        }
    }
    readConfig();
    decayScores();
    notifyChanged();
}

void MyNaviModel::readConfig()
{
    QFile file(configPath());
    if (!file.open(QIODevice::ReadOnly))
        return;
    WholeLineReader reader(file.readAll());
    int version = 0, requests = 0, dayStart = 0, lastDecay = 0;
    if (!reader.nextInt(version) || version != 1 || !reader.nextInt(requests) || !reader.nextInt(dayStart)
        || !reader.nextInt(lastDecay))
        return;
    m_requestsToday = requests;
    m_dayStart = dayStart;
    m_lastDecay = lastDecay;
    // Each slot has a record, automatic ones too; otherwise the first ranked entry could not be
    // told from a slot.
    for (int s = 0; s < kSlotCount; ++s) {
        MyNaviItem item;
        if (readRecord(reader, item))
            m_slots[s] = item;
    }
    MyNaviItem item;
    // The file holds the ranking in order, so entries are appended; the first incomplete record
    // ends the list.
    while (readRecord(reader, item))
        insertRanked(item, true);
}

void MyNaviModel::decayScores()
{
    const int now = nowSeconds();
    // One step each time, however many days have passed: a score of 1 becomes 0.99 after two days
    // as after ten. Scaling ranked entries by one factor keeps their order.
    if (now - m_lastDecay <= kDay)
        return;
    for (MyNaviItem& item : m_ranked) {
        if (item.type == MyNaviItem::Ranked)
            item.score *= 0.99f;
    }
    m_lastDecay = now;
}

bool MyNaviModel::save()
{
    QByteArray out;
    out += "1\n";
    out += QByteArray::number(m_requestsToday) + '\n';
    out += QByteArray::number(m_dayStart) + '\n';
    out += QByteArray::number(m_lastDecay) + '\n';
    auto record = [&](const MyNaviItem& item) {
        out += storedLine(item.url);
        out += storedLine(item.title);
        // Two decimals are kept and the rest is cut: 0.9801 is written as 98 and read back as
        // 0.98.
        out += QByteArray::number(int(item.score * 100)) + '\n';
        out += QByteArray::number(item.type) + '\n';
    };
    for (const MyNaviItem& item : m_slots)
        record(item);
    for (const MyNaviItem& item : m_ranked)
        record(item);
    // Written aside and renamed: a failed write keeps the old file.
    WholeFileWriter writer(configPath());
    return writer.open() && writer.write(out) && writer.commit();
}

void MyNaviModel::saveTimerFired(Timer<MyNaviModel>*)
{
    // A failed save is not tried again until a change starts the timer once more.
    save();
}
