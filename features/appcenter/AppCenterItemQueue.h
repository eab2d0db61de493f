#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

class AppCenterItem;

// The grid's apps in order, the listed apps the user deleted, and the counts.
class AppCenterItemQueue {
public:
    AppCenterItemQueue();
    ~AppCenterItemQueue();

    void append(std::unique_ptr<AppCenterItem> item);
    // Out of range does nothing. The item's icon file goes; a listed app
    // deleted by the user (not by the server) is remembered as deleted.
    void remove(int index, bool fromServer, const QString& folder);
    void move(int from, int to);
    int indexOf(int32_t id) const;
    AppCenterItem* itemAt(int index) const;
    int count() const { return int(m_items.size()); }
    bool isDeleted(int32_t id) const;

    std::vector<int32_t> deletedIds;
    int32_t userAppCount = 0;
    int32_t appMessageCount = 0;
    int32_t tarnisMessageCount = 0;

private:
    std::vector<std::unique_ptr<AppCenterItem>> m_items;
};
