#pragma once
#include "browserdata/search/SearchEngineData.h"
#include "net/cache/IImageDecoderListener.h"

#include <QString>
#include <memory>
#include <vector>

class ImageDecoderPool;
class ISearchSiteSource;
class SearchSite;

// The search bar's engines, from the stored search-site resource of the
// user data, and the past search texts, most recent first. The texts and the
// current engine's name are kept in the res.ini Files entry "supersearch" of
// the "config" folder (LF lines: the name, then one text a line), rewritten
// whole after every added text and at clearing. Main thread only.
class SuperSearchModel : public IImageDecoderListener {
public:
    static constexpr const char* kSearchSiteName = "sl_start_search";

    // Loads the search file, then asks source (may be null) for the engines.
    explicit SuperSearchModel(ISearchSiteSource* source);
    virtual ~SuperSearchModel();
    SuperSearchModel(const SuperSearchModel&) = delete;
    SuperSearchModel& operator=(const SuperSearchModel&) = delete;

    int engineCount() const { return int(m_engines.size()); }
    // Null for an index out of range.
    const SearchEngineData* engineAt(int index) const;
    int historyCount() const { return int(m_history.size()); }
    // Empty for an index out of range.
    QString historyAt(int index) const;
    // The first engine's name unless the search file named one.
    const QString& currentEngineName() const { return m_currentEngineName; }
    const QString& filePath() const { return m_path; }

    // Puts a new text first (a known one keeps its place) and saves. Line
    // breaks become spaces; an empty text is not kept. False when the text
    // is empty or the file could not be written.
    bool addHistory(const QString& text);
    // Empties the history; the file keeps only the engine name line.
    bool clearHistory();

    // Replaces the engines by the message's items and queues their icons.
    void setEngines(const SearchSite& site);
    void imagesDecoded(QHash<QString, QImage>& images) override;

private:
    void loadFile();
    bool save();

    std::vector<std::unique_ptr<SearchEngineData>> m_engines;
    std::vector<QString> m_history;
    QString m_currentEngineName;
    ISearchSiteSource* m_source;
    QString m_path;
    std::unique_ptr<ImageDecoderPool> m_pool;
    bool m_unsaved = false;
};
