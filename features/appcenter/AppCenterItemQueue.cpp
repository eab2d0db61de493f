/*
 * Keeps the app items in display order and owns them through unique_ptr, so a pointer from itemAt
 * stays good while other items are added or moved, and dies when its own item is removed. append
 * and remove keep userAppCount and deletedIds in step with the items; code that changes a queued
 * item's kind must adjust the count itself.
 */
#include "features/appcenter/AppCenterItemQueue.h"

#include "features/appcenter/AppCenterItem.h"
#include <QFile>
#include <algorithm>

AppCenterItemQueue::AppCenterItemQueue() = default;
AppCenterItemQueue::~AppCenterItemQueue() = default;

void AppCenterItemQueue::append(std::unique_ptr<AppCenterItem> item)
{
    // A listed app that comes back loses its deleted mark, so isDeleted stops reporting it.
    if (item->kind == AppCenterItem::Listed)
        deletedIds.erase(std::remove(deletedIds.begin(), deletedIds.end(), item->id), deletedIds.end());
    else if (item->kind == AppCenterItem::UserAdded)
        ++userAppCount;
    m_items.push_back(std::move(item));
}

void AppCenterItemQueue::remove(int index, bool fromServer, const QString& folder)
{
    if (index < 0 || index >= count())
        return;
    std::unique_ptr<AppCenterItem> item = std::move(m_items[size_t(index)]);
    m_items.erase(m_items.begin() + index);
    const QString iconFile = item->iconFilePath(folder);
    if (QFile::exists(iconFile))
        QFile::remove(iconFile);
    if (item->kind == AppCenterItem::UserAdded)
        --userAppCount;
    else if (item->kind == AppCenterItem::Listed && !fromServer)
        deletedIds.push_back(item->id);
}

void AppCenterItemQueue::move(int from, int to)
{
    if (from < 0 || from >= count() || to < 0 || to >= count())
        return;
    std::unique_ptr<AppCenterItem> item = std::move(m_items[size_t(from)]);
    m_items.erase(m_items.begin() + from);
    // After the erase the vector is one shorter, so to is the item's final index: moving 1 to 3 in
    // A B C D gives A C D B.
    m_items.insert(m_items.begin() + to, std::move(item));
}

int AppCenterItemQueue::indexOf(int32_t id) const
{
    for (int i = 0; i < count(); ++i) {
        if (m_items[size_t(i)]->id == id)
            return i;
    }
    return -1;
}

AppCenterItem* AppCenterItemQueue::itemAt(int index) const
{
    return index >= 0 && index < count() ? m_items[size_t(index)].get() : nullptr;
}

bool AppCenterItemQueue::isDeleted(int32_t id) const
{
    return std::find(deletedIds.begin(), deletedIds.end(), id) != deletedIds.end();
}
