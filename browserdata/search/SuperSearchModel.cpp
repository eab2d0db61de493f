/*
 * Keeps the search texts and the current engine's name in step with one small file and builds the
 * engine list from a stored resource. The file is read before the engines are set, because a name
 * found there takes precedence over the first engine. Icons arrive later through imagesDecoded and
 * are matched to engines by address. A failed write is remembered and tried again at the next save
 * or at destruction.
 */
#include "browserdata/search/SuperSearchModel.h"

#include "browserdata/StoredText.h"
#include "foundation/files/UniformDataHandler.h"
#include "foundation/files/VqFileUtil.h"
#include "foundation/files/WholeFileWriter.h"
#include "foundation/resources/ResourceConfig.h"
#include "net/cache/ImageDecoderPool.h"
#include "services/proto/ResourceMessages.h"
#include "services/usdata/ISearchSiteSource.h"

#include <algorithm>

namespace {

QString textOf(const PBBytes& bytes)
{
    // The length is passed along, so the bytes need no terminator.
    return QString::fromUtf8(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

} // namespace

SuperSearchModel::SuperSearchModel(ISearchSiteSource* source)
    : m_source(source)
    , m_path(ResourceConfig::instance().filePath(QStringLiteral("config"), QStringLiteral("supersearch")))
{
    loadFile();
    if (m_source) {
        if (std::unique_ptr<SearchSite> site = m_source->loadStoredSearchSite(QString::fromLatin1(kSearchSiteName)))
            setEngines(*site);
    }
}

SuperSearchModel::~SuperSearchModel()
{
    // Only a text whose write failed is still waiting for the file.
    if (m_unsaved)
        save();
}

const SearchEngineData* SuperSearchModel::engineAt(int index) const
{
    if (index < 0 || index >= engineCount())
        return nullptr;
    return m_engines[size_t(index)].get();
}

QString SuperSearchModel::historyAt(int index) const
{
    if (index < 0 || index >= historyCount())
        return QString();
    return m_history[size_t(index)];
}

void SuperSearchModel::loadFile()
{
    if (m_path.isEmpty() || !fileExists(m_path))
        return;
    UniformDataHandler file;
    if (!file.open(m_path, VqFile::Read))
        return;
    QByteArray line;
    // An empty first line is accepted, because the file may have been saved without an engine
    // name. In the loop below an empty line ends the list.
    if (file.readLine(line) >= 0) {
        // Keeps only the part of the name before a zero byte.
        const int nul = line.indexOf('\0');
        m_currentEngineName = QString::fromUtf8(nul < 0 ? line : line.left(nul));
        while (file.readLine(line) > 0)
            m_history.push_back(QString::fromUtf8(line));
    }
    file.close();
}

bool SuperSearchModel::save()
{
    // The name line is written even when the name is empty; otherwise the first search text would
    // be read back as the name.
    QByteArray bytes = withoutLineBreaks(m_currentEngineName).toUtf8() + '\n';
    for (const QString& text : m_history)
        bytes += text.toUtf8() + '\n';
    // A missing path counts as a failed write too, so the flag stays set and later calls try
    // again.
    m_unsaved = m_path.isEmpty() || !writeWholeFile(m_path, bytes);
    return !m_unsaved;
}

bool SuperSearchModel::addHistory(const QString& text)
{
    const QString kept = withoutLineBreaks(text);
    // An empty line would end the file's list at the next load.
    if (kept.isEmpty())
        return false;
    // With b, a stored, adding c gives c, b, a, while adding a changes nothing. In that case the
    // file is written only if an earlier save failed.
    if (std::find(m_history.begin(), m_history.end(), kept) == m_history.end())
        m_history.insert(m_history.begin(), kept);
    else if (!m_unsaved)
        return true;
    return save();
}

bool SuperSearchModel::clearHistory()
{
    m_history.clear();
    return save();
}

void SuperSearchModel::setEngines(const SearchSite& site)
{
    m_engines.clear();
    std::vector<std::unique_ptr<ImageDecodeItem>> requests;
    for (int i = 0; i < site.items.size(); ++i) {
        const LinkItem& item = site.items.get(i);
        auto engine = std::make_unique<SearchEngineData>();
        engine->name = textOf(item.lkname);
        engine->href = textOf(item.lkurl);
        // The address doubles as the key of the decoding request, so engines with the same address
        // get the same icon.
        requests.push_back(std::make_unique<ImageDecodeItem>(ImageDecodeItem {engine->href, item.lkdata.toByteArray()}));
        m_engines.push_back(std::move(engine));
    }
    if (!requests.empty()) {
        // The pool is made at the first request and reused when the engines are replaced.
        if (!m_pool)
            m_pool = std::make_unique<ImageDecoderPool>();
        m_pool->addRequest(requests, this);
    }
    // Only an empty name is filled in, so a loaded name stays even if no engine in the list bears
    // it.
    if (m_currentEngineName.isEmpty() && !m_engines.empty())
        m_currentEngineName = m_engines.front()->name;
}

void SuperSearchModel::imagesDecoded(QHash<QString, QImage>& images)
{
    // Goes through the present engines, so pictures for engines replaced in the meantime are
    // ignored. A missing or null picture leaves the icon as it was.
    for (const auto& engine : m_engines) {
        const auto found = images.constFind(engine->href);
        if (found != images.constEnd() && !found.value().isNull())
            engine->icon = found.value();
    }
}
