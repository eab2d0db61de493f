#pragma once
#include "browserdata/history/HistoryFile.h"
#include "browserdata/history/HistoryRecord.h"
#include "browserdata/history/InputUrlFile.h"

#include <QString>
#include <memory>
#include <vector>

class HistoryModel;

// The handle an agent owns; deleting it deletes the model.
struct HistoryManager {
    std::unique_ptr<HistoryModel> model;
};

// The four files of the history store.
struct HistoryPaths {
    QString history;          // the general list, rewritten every 20th visit
    QString recentHistory;    // the journal: visits since that rewrite
    QString inputUrl;         // typed addresses, read only
    QString readModeHistory;  // pages opened in the reader

    // The res.ini Dirs "config" folder with the Files entries "history",
    // "recent_history", "inputurl" and "readmode_history".
    static HistoryPaths fromResourceConfig();
};

// The visited pages (general list), the pages read in the reader (read-mode
// list), both most recent first, and the typed addresses. Main thread only.
//
// Every change rewrites its file whole: a visit rewrites the journal (header
// and the visits since the last compaction, oldest first), every 20th visit
// rewrites the main file and empties the journal, and every read-mode change
// rewrites the read-mode file. A failed write keeps the old file and answers
// false; the change stays in memory and the next change writes it again.
// Given a write-behind, the journal and read-mode rewrites go to it and
// answer true; a compaction and clearing still write at once (after what
// was handed over), so a failed main file still keeps the journal.
class HistoryModel {
public:
    static constexpr int kMaxRecordsRead = 100;
    static constexpr int kMaxListed = 99;
    static constexpr int kCompactionVisits = 20;

    // Builds the paths, makes the model, hands it to the handle, loads it;
    // the model writes through writeBehind when one is given (not owned).
    static bool create(HistoryManager& handle, IHistoryWriteBehind* writeBehind = nullptr);

    // Loads the typed-address list; the history lists stay empty until load().
    explicit HistoryModel(const HistoryPaths& paths);
    ~HistoryModel();
    HistoryModel(const HistoryModel&) = delete;
    HistoryModel& operator=(const HistoryModel&) = delete;

    // Every file's writes through it from now on; not owned.
    void setWriteBehind(IHistoryWriteBehind* writeBehind);

    // Reads the main file, merges the journal into it and reads the read-mode
    // file, each independently of the others. Creates no file. False when an
    // existing file could not be opened.
    bool load();

    // Records one visit. False when it is ignored ("ext:" and "ZudUzeruv#"
    // addresses, an empty name or url, an address holding a line break) or
    // its file write failed; in that case the lists have still changed.
    bool addHistory(const QString& name, const QString& url);
    // Records or updates a page read in the reader from oldUrl. False when
    // nothing changed or the file write failed.
    bool addReadModeHistory(const QString& name, const QString& url, const QString& oldUrl);
    // Empties both lists: the main file keeps only its header, the journal
    // and the read-mode file become empty. False when a write failed.
    bool clear();

    const HistoryList& generalItems() const { return m_general; }
    const HistoryList& readModeItems() const { return m_readMode; }
    const std::vector<QString>& inputUrls() const { return m_inputUrls; }
    // Visits since the main file was last rewritten.
    int journalCount() const { return int(m_journal.size()); }

private:
    static bool isIgnoredUrl(const QString& url);
    // Merges a visit into the general list; answers the record's new count.
    int merge(const HistoryRecord& visit);
    bool persistVisit();
    bool writeReadModeFile();

    HistoryList m_general;
    HistoryList m_readMode;
    std::vector<QString> m_inputUrls;
    HistoryFile m_mainFile;
    HistoryFile m_journalFile;
    HistoryFile m_readModeFile;
    InputUrlFile m_inputUrlFile;
    HistoryList m_journal;
};
