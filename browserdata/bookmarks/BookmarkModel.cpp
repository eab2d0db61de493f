/*
 * Keeps the bookmark tree in memory and in step with its file. load() turns the flat records into
 * nodes by id, settles which parent links can be used, and only then builds the tree. addItem(),
 * removeItem() and clearAll() change it and call scheduleSave(), which marks it unsaved and
 * restarts the timer. The timer, flush() and direct calls all end in save(), which clears the mark
 * once the file is written.
 */
#include "browserdata/bookmarks/BookmarkModel.h"

#include "browserdata/bookmarks/BookmarkFile.h"
#include "foundation/files/WholeFileWriter.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

namespace {

// The ids whose parent chain comes back to themselves (a record naming
// itself, or a loop of records); each id has at most one parent.
std::set<int> idsInParentLoops(const std::map<int, int>& parentOf)
{
    std::set<int> inLoop;
    // With 1 under 2, 2 under 3 and 3 under 2, the walk from 1 collects 1, 2, 3 and meets 2 again,
    // still in state 1. The loop is 2 and 3; id 1 only leads into it and keeps its parent. Meeting
    // an id in state 2 ends a walk without a new loop.
    std::map<int, int> state;  // 1 on the current walk, 2 done
    for (const auto& entry : parentOf) {
        std::vector<int> walk;
        int id = entry.first;
        while (!state.count(id)) {
            state[id] = 1;
            walk.push_back(id);
            const auto next = parentOf.find(id);
            if (next == parentOf.end())
                break;
            id = next->second;
        }
        if (state.count(id) && state[id] == 1) {
            // The walk came back to one of its own ids: from there on it is a loop.
            for (auto it = std::find(walk.begin(), walk.end(), id); it != walk.end(); ++it)
                inLoop.insert(*it);
        }
        for (int walked : walk)
            state[walked] = 2;
    }
    return inLoop;
}

} // namespace

BookmarkModel::BookmarkModel(const QString& path)
    : m_path(path)
    , m_saveTimer(this, &BookmarkModel::saveTimerFired)
{
}

BookmarkModel::~BookmarkModel() = default;

bool BookmarkModel::load()
{
    // The old tree goes first, so a failed read leaves no root, and save() then does not touch the
    // file.
    m_root.reset();
    std::vector<BookmarkFile::Record> records;
    if (!BookmarkFile::read(m_path, records))
        return false;

    std::map<int, std::unique_ptr<BookmarkItem>> nodes;  // ascending ids
    std::map<int, int> parentOf;
    for (const BookmarkFile::Record& record : records) {
        // Id 0 belongs to the root, and the first record with a given id wins.
        if (record.id == 0 || nodes.count(record.id))
            continue;
        auto node = std::make_unique<BookmarkItem>(BookmarkItem::Bookmark, nullptr, record.id);
        node->setType(unsigned(record.type));
        node->setParentId(record.parentId);
        node->setTitle(record.title);
        node->setUrl(record.url);
        nodes.emplace(record.id, std::move(node));
        if (record.parentId >= 0)
            parentOf.emplace(record.id, record.parentId);
    }
    // Only parents that exist count; the others mean the root.
    for (auto it = parentOf.begin(); it != parentOf.end();) {
        // This also drops links to id 0, which no node has, and ensures that the byId lookup below
        // finds a real parent.
        it = nodes.count(it->second) ? std::next(it) : parentOf.erase(it);
    }
    const std::set<int> inLoop = idsInParentLoops(parentOf);

    auto root = std::make_unique<BookmarkItem>(BookmarkItem::Root, nullptr, 0);
    // Pointers stay valid while the nodes move from the map into the tree.
    std::map<int, BookmarkItem*> byId;
    for (const auto& [id, node] : nodes)
        byId.emplace(id, node.get());
    // A parent may still be waiting in the map: if 3 names 7, node 3 is put into 7 first and moves
    // into the tree along with it. Members of a loop go under the root, since none of them could
    // otherwise be reached from it.
    for (auto& [id, node] : nodes) {
        BookmarkItem* parent = root.get();
        const auto named = parentOf.find(id);
        if (named != parentOf.end() && !inLoop.count(id))
            parent = byId[named->second];
        const bool folder = node->type() == BookmarkItem::Folder;
        parent->insertChild(std::move(node), folder ? parent->lastFolderIndex() + 1 : -1);
        if (parent != root.get())
            parent->setType(BookmarkItem::Folder);
    }
    m_root = std::move(root);
    return true;
}

bool BookmarkModel::save()
{
    m_saveTimer.stop();
    if (!m_root) {
        m_unsaved = false;
        return true;
    }
    // A failed write leaves m_unsaved set with the timer stopped, so the next change or flush()
    // tries again.
    if (!writeWholeFile(m_path, BookmarkFile::serialize(*m_root)))
        return false;
    m_unsaved = false;
    return true;
}

bool BookmarkModel::addItem(std::unique_ptr<BookmarkItem>& node, BookmarkItem* folder, int index)
{
    // A folder inside the node would make the subtree own itself. The check comes before the move,
    // so the caller still owns a refused node.
    if (!node || !folder || node->contains(folder))
        return false;
    folder->insertChild(std::move(node), index);
    scheduleSave();
    return true;
}

bool BookmarkModel::removeItem(BookmarkItem* node)
{
    if (!node || node == m_root.get() || !node->parent())
        return false;
    std::unique_ptr<BookmarkItem> removed = node->parent()->removeChild(node);
    if (!removed)
        return false;
    scheduleSave();
    return true;
}

bool BookmarkModel::clearAll()
{
    if (!m_root)
        return false;
    m_root->clearChildren();
    scheduleSave();
    return true;
}

void BookmarkModel::scheduleSave(double delay)
{
    // Changes at 0 s and 0.3 s with the default delay give one save, at 0.8 s.
    m_unsaved = true;
    m_saveTimer.startOneShot(delay);
}

bool BookmarkModel::flush()
{
    if (!m_unsaved)
        return true;
    return save();
}

void BookmarkModel::saveTimerFired(Timer<BookmarkModel>*)
{
    save();
}
