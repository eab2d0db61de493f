/*
 * Holds the rules and the storing behind the bookmark and folder screens, without touching their
 * views. Both forms keep the original values beside the editable ones, compare the two to find
 * changes, and pass the result to the shared BookmarkAgent. folderPickerRows flattens the agent's
 * folder tree into a list and marks which rows are checked or enabled.
 */
#include "browserdata/panels/BookmarkEditing.h"

#include "browserdata/agents/BookmarkAgent.h"

bool isLikelyUrl(const QString& text)
{
    if (text.isEmpty())
        return false;
    // Only the first dot counts: "a.b" has it at 1, below the last index 2, and passes; "ab." has
    // it at 2 and fails.
    const int dot = text.indexOf(QLatin1Char('.'));
    return dot >= 0 && dot < text.size() - 1;
}

bool isFolderNameEditAllowed(int position, const QString& inserted)
{
    // U+3000 is the full-width space used in East Asian text.
    if (position == 0 && !inserted.isEmpty()
        && (inserted.at(0) == QLatin1Char(' ') || inserted.at(0) == QChar(0x3000)))
        return false;
    return !inserted.contains(QLatin1Char('/')) && !inserted.contains(QLatin1Char('\\'));
}

BookmarkEditForm::BookmarkEditForm(int editType, platform::RefPtr<BookmarkEntry> item, const QString& location)
    : location(location)
    , m_editType(editType)
    , m_item(std::move(item))
    , m_locationLast(location)
{
    if (m_item) {
        title = m_item->title();
        url = m_item->url();
    }
}

bool BookmarkEditForm::canSave() const
{
    if (title.isEmpty() || url.isEmpty() || !isLikelyUrl(url))
        return false;
    if (m_editType != 2)
        return true;
    if (!m_item)
        return true;
    // QString treats null and empty as equal, so a change between the two has to be tested
    // separately.
    const bool locationChanged = location.isNull() != m_locationLast.isNull() || location != m_locationLast;
    return url != m_item->url() || title != m_item->title() || locationChanged;
}

bool BookmarkEditForm::save()
{
    auto agent = BookmarkAgent::standardBookmarkAgent();
    auto made = BookmarkEntry::bookmarkWithURL(url, title, nullptr);
    // The new entry takes over the old one's tag, so a replacement keeps it; without an item the
    // tag is 0.
    made->setTag(m_item ? m_item->tag() : 0);
    bool saved;
    if (m_editType == 2 && m_item && m_item->node()) {
        // The row's own bookmark, edited in place.
        saved = agent->updateBookmark(*m_item, title, url, location);
    } else if (m_editType == 2 && m_item) {
        // An item without a node is not updated in place: it is removed from where it was last
        // stored, and the new entry is handed over with both locations.
        agent->removeBookmark(*m_item, m_locationLast);
        saved = agent->modifyBookmark(*made, location, m_locationLast);
    } else {
        saved = agent->addBookmark(*made, location);
    }
    if (!saved)
        return false;
    // Later checks compare with what has just been stored, so an edit saved once has to change
    // again before canSave allows another save.
    m_locationLast = location;
    if (!m_item)
        m_item = made;
    m_item->setUrl(url);
    m_item->setTitle(title);
    m_saved = true;
    return true;
}

FolderEditForm::FolderEditForm(int type, const QString& folderName, const QString& folderLocation)
    : name(folderName)
    , m_type(type)
    , m_folderName(folderName)
    , m_folderLocation(folderLocation)
{
}

void FolderEditForm::didSelectFolder(const QString& path)
{
    // The root is stored as "/" because a null newLocation means that no folder was picked.
    newLocation = path.isEmpty() ? QStringLiteral("/") : path;
}

bool FolderEditForm::save()
{
    if (name.isEmpty())
        return false;
    auto agent = BookmarkAgent::standardBookmarkAgent();
    if (m_type == 0) {
        // A picked folder comes before the starting one; if both are null, the bare name is used
        // as the path.
        const QString parent = !newLocation.isNull() ? newLocation : m_folderLocation;
        const QString path = parent.isNull() ? name : BookmarkAgent::appendPathComponent(parent, name);
        return agent->addBookmarkFolder(path);
    }
    const QString from = m_folderLocation.isNull() ? QStringLiteral("/") : m_folderLocation;
    const QString to = !newLocation.isNull() ? newLocation : from;
    if (name == m_folderName && to == m_folderLocation)
        return false;
    return agent->modifyBookmarkFolder(m_folderName, from, name, to);
}

namespace {
// Adds each folder before its own subfolders, which gives the depth-first order. A path for which
// the agent returns no list ends that branch.
void appendTree(BookmarkAgent& agent, const QString& path, std::vector<FolderPickerRow>& rows)
{
    const auto names = agent.getFolders(path);
    if (!names)
        return;
    for (const QString& child : *names) {
        FolderPickerRow row;
        // The root's "/" is dropped before joining, so child "a" becomes "/a" and not "//a".
        row.path = (path == QLatin1String("/") ? QString() : path) + QLatin1Char('/') + child;
        row.text = child;
        // "/a" has one slash and gets level 2, "/a/b" gets 3; the root row keeps 0.
        row.level = int(row.path.count(QLatin1Char('/'))) + 1;
        rows.push_back(row);
        appendTree(agent, row.path, rows);
    }
}
} // namespace

std::vector<FolderPickerRow> folderPickerRows(const QString& location, const QString& fromFolderName,
                                              const QString& originLocation, const QString& changedFolderName)
{
    auto agent = BookmarkAgent::standardBookmarkAgent();
    std::vector<FolderPickerRow> rows;
    FolderPickerRow root;
    root.path = QStringLiteral("/");
    rows.push_back(root);
    appendTree(*agent, root.path, rows);
    // No location means the root, so the "/" row gets the checkmark.
    const QString checked = location.isNull() ? QStringLiteral("/") : location;
    for (FolderPickerRow& row : rows) {
        row.checked = row.path == checked;
        // Without a folder to move, the rows keep their default and stay enabled.
        if (!fromFolderName.isNull()) {
            row.enabled = BookmarkAgent::isCanModifyBookmarkFolder(
                fromFolderName, originLocation.isNull() ? QStringLiteral("/") : originLocation, changedFolderName, row.path);
        }
    }
    return rows;
}
