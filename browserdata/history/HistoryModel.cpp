/*
 * Keeps two in-memory history lists in step with their files. Loading rebuilds the general list by
 * reading the main file and replaying the journal over it, one merge a record. A new visit goes
 * through the same merge, is appended to the journal and is then persisted, either as a journal
 * rewrite or as a compaction into the main file. The read-mode list has no journal: a change to it
 * rewrites its file from memory. Lists are changed before files are written, so a failed write
 * leaves memory ahead of the disk.
 */
#include "browserdata/history/HistoryModel.h"

#include "browserdata/StoredText.h"
#include "foundation/resources/ResourceConfig.h"
#include "platform/core/Clock.h"

#include <algorithm>

namespace {

// Used by load() as a filter on the three history files. The dot may stand anywhere in the
// address, not just in the host part.
bool hasDomainDot(const HistoryRecord& record)
{
    return record.url.contains(QLatin1Char('.'));
}

std::unique_ptr<HistoryRecord> copyOf(const HistoryRecord& record)
{
    return std::make_unique<HistoryRecord>(record);
}

} // namespace

HistoryPaths HistoryPaths::fromResourceConfig()
{
    const ResourceConfig& config = ResourceConfig::instance();
    const QString folder = QStringLiteral("config");
    return HistoryPaths {
        config.filePath(folder, QStringLiteral("history")),
        config.filePath(folder, QStringLiteral("recent_history")),
        config.filePath(folder, QStringLiteral("inputurl")),
        config.filePath(folder, QStringLiteral("readmode_history")),
    };
}

// The handle keeps the new model even when loading answers false, so the caller then holds a model
// with whatever could be read.
bool HistoryModel::create(HistoryManager& handle, IHistoryWriteBehind* writeBehind)
{
    handle.model = std::make_unique<HistoryModel>(HistoryPaths::fromResourceConfig());
    // Before the load: it reads after the writes an earlier model handed over.
    handle.model->setWriteBehind(writeBehind);
    return handle.model->load();
}

// The typed addresses are read once, here; load() does not refresh them.
HistoryModel::HistoryModel(const HistoryPaths& paths)
    : m_mainFile(paths.history)
    , m_journalFile(paths.recentHistory)
    , m_readModeFile(paths.readModeHistory)
    , m_inputUrlFile(paths.inputUrl)
{
    m_inputUrls = m_inputUrlFile.read();
}

HistoryModel::~HistoryModel() = default;

void HistoryModel::setWriteBehind(IHistoryWriteBehind* writeBehind)
{
    m_mainFile.setWriteBehind(writeBehind);
    m_journalFile.setWriteBehind(writeBehind);
    m_readModeFile.setWriteBehind(writeBehind);
}

bool HistoryModel::isIgnoredUrl(const QString& url)
{
    return url.startsWith(QLatin1String("ext:"), Qt::CaseInsensitive)
        || url.startsWith(QLatin1String("ZudUzeruv#"), Qt::CaseInsensitive);
}

bool HistoryModel::load()
{
    const double now = platform::Clock::now();

    // The lists are emptied first, so a second load() replaces their content and does not count
    // the journal twice.
    m_general.clear();
    HistoryList main;
    bool ok = m_mainFile.read(kMaxRecordsRead, now, main);
    for (auto& record : main) {
        if (hasDomainDot(*record))
            m_general.push_back(std::move(record));
    }

    // The journal holds the visits the main file has not taken in yet.
    m_journal.clear();
    HistoryList journal;
    // The read stands left of && so that it runs even when an earlier file failed; the other way
    // round, one bad file would skip the rest.
    ok = m_journalFile.read(kMaxRecordsRead, now, journal) && ok;
    for (auto& record : journal) {
        if (!hasDomainDot(*record))
            continue;
        // merge() stores its own copy or updates an existing record, so the journal record is
        // still whole and can be moved afterwards. Keeping it in m_journal matters: the next
        // journal write replaces the whole file, and the count towards compaction carries on from
        // here.
        merge(*record);
        m_journal.push_back(std::move(record));
    }

    m_readMode.clear();
    HistoryList readMode;
    ok = m_readModeFile.read(kMaxRecordsRead, now, readMode) && ok;
    for (auto& record : readMode) {
        if (hasDomainDot(*record))
            m_readMode.push_back(std::move(record));
    }
    return ok;
}

// Finds the record by exact url, moves it to the front and adds one to its count; the count
// carried by the visit is ignored. Replayed oldest first, the visits a, b, a on an empty list give
// a with count 2, then b with count 1. A new url starts at count 1 and may push the last record
// off the end.
int HistoryModel::merge(const HistoryRecord& visit)
{
    const auto found = std::find_if(m_general.begin(), m_general.end(),
                                    [&](const auto& record) { return record->url == visit.url; });
    if (found != m_general.end()) {
        std::unique_ptr<HistoryRecord> record = std::move(*found);
        m_general.erase(found);
        record->count += 1;
        record->time = visit.time;
        record->name = visit.name;
        record->timeType = visit.timeType;
        const int count = record->count;
        m_general.insert(m_general.begin(), std::move(record));
        return count;
    }
    auto record = copyOf(visit);
    record->count = 1;
    m_general.insert(m_general.begin(), std::move(record));
    if (int(m_general.size()) > kMaxListed)
        m_general.pop_back();
    return 1;
}

bool HistoryModel::addHistory(const QString& name, const QString& url)
{
    // A record takes one line for its url, so a line break inside it would shift the lines that
    // follow; in a title the breaks are taken out instead.
    if (isIgnoredUrl(url) || name.isEmpty() || url.isEmpty() || hasLineBreak(url))
        return false;
    HistoryRecord visit;
    visit.name = withoutLineBreaks(name);
    visit.url = url;
    visit.time = platform::Clock::now();
    // timeType keeps its default 0, today, which fits a visit made now. The journal copy stores
    // the merged count, but a later load counts that record as one visit.
    visit.count = merge(visit);
    m_journal.push_back(copyOf(visit));
    return persistVisit();
}

// With 19 visits in the journal it is rewritten; the 20th triggers the compaction. If that fails,
// m_journal is kept, so the next visit brings 21 and tries again.
bool HistoryModel::persistVisit()
{
    if (journalCount() < kCompactionVisits)
        return m_journalFile.write(m_journal);
    // Main file first: should emptying the journal then fail, its visits
    // are counted twice at the next load, never lost.
    if (!m_mainFile.writeNow(m_general) || !m_journalFile.writeEmpty())
        return false;
    m_journal.clear();
    return true;
}

bool HistoryModel::writeReadModeFile()
{
    return m_readModeFile.write(m_readMode);
}

// Paging through one title keeps a single record: with name N, oldUrl x.com/1 and url x.com/2, the
// record N at x.com/1 becomes N at x.com/2 and moves to the front. The first record with the same
// name and either address decides; when it already has the new address, nothing is changed or
// written.
bool HistoryModel::addReadModeHistory(const QString& name, const QString& url, const QString& oldUrl)
{
    if (isIgnoredUrl(url) || url == oldUrl || name.isEmpty() || url.isEmpty() || hasLineBreak(url))
        return false;
    HistoryRecord entry;
    entry.name = withoutLineBreaks(name);
    entry.url = url;
    entry.time = platform::Clock::now();

    for (auto it = m_readMode.begin(); it != m_readMode.end(); ++it) {
        HistoryRecord& record = **it;
        if (record.name != entry.name)
            continue;
        if (record.url == entry.url)
            return false;
        if (record.url == oldUrl) {
            record.time = entry.time;
            record.name = entry.name;
            record.url = entry.url;
            record.timeType = entry.timeType;
            // Moves this one record to the front and shifts those before it back by one: A, B, C
            // with C found becomes C, A, B.
            std::rotate(m_readMode.begin(), it, it + 1);
            return writeReadModeFile();
        }
    }
    m_readMode.insert(m_readMode.begin(), copyOf(entry));
    if (int(m_readMode.size()) > kMaxListed)
        m_readMode.pop_back();
    return writeReadModeFile();
}

bool HistoryModel::clear()
{
    m_general.clear();
    m_readMode.clear();
    m_journal.clear();
    // The writes run whatever the earlier results, since the call stands left of &&. The main file
    // gets just its header because m_general was emptied above.
    bool ok = m_journalFile.writeEmpty();
    ok = m_mainFile.writeNow(m_general) && ok;
    ok = m_readModeFile.writeEmpty() && ok;
    return ok;
}
