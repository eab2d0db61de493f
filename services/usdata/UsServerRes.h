#pragma once
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// One resource a user-data server delivered: its name (res_code), its info
// (sum_info), its due interval and the last time it was asked for.
struct UsResItem {
    static constexpr int32_t defaultCycle = 10800;

    UsResItem(const QString& itemName, const QString& itemInfo, int32_t itemCycle, double itemLastUpdate)
        : name(itemName), info(itemInfo), cycle(itemCycle), lastUpdate(itemLastUpdate)
    {
    }

    QString name;
    QString info;
    int32_t cycle = defaultCycle;
    double lastUpdate = 0; // seconds since 1970
};

// One user-data server: the main entry (type 0, the query address) or a
// secondary one (type 1), with the resources it delivered.
struct UsServerRes {
    static constexpr int32_t defaultCycle = 86400;

    UsServerRes(int32_t entryType, const QString& address, double created)
        : type(entryType), url(address), lastUpdate(created)
    {
    }

    UsResItem* findItem(const QString& name) const;
    // Removes and destroys the first item of that name; false when there is none.
    bool removeItem(const QString& name);

    int32_t type = 0;
    QString url;
    int32_t cycle = defaultCycle;
    double lastUpdate = 0;
    QString uploadSpec;
    std::vector<std::unique_ptr<UsResItem>> items;
};

using UsServerList = std::vector<std::unique_ptr<UsServerRes>>;
