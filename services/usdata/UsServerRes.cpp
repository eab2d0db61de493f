/*
 * Looks up and removes a server's resources by exact name, scanning from the front, so among
 * duplicates only the first is affected.
 */
#include "services/usdata/UsServerRes.h"

UsResItem* UsServerRes::findItem(const QString& name) const
{
    for (const auto& item : items) {
        if (item->name == name)
            return item.get();
    }
    return nullptr;
}

bool UsServerRes::removeItem(const QString& name)
{
    for (auto it = items.begin(); it != items.end(); ++it) {
        if ((*it)->name == name) {
            items.erase(it);
            return true;
        }
    }
    return false;
}
