#include "browserdata/mynavi/MyNaviAgent.h"

#include "port/window/EngineWindowProxy.h"

NaviSnapshot MyNaviAgent::snapshot()
{
    NaviSnapshot out;
    EngineProxy::naviSnapshot(out);
    return out;
}

int MyNaviAgent::defaultPosToAddNavi(const NaviSnapshot& snapshot)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (snapshot.entries[slot].type == -1)
            return slot;
    }
    return kSlotCount - 1;
}

std::vector<platform::RefPtr<BookmarkEntry>> MyNaviAgent::myNaviItems(const NaviSnapshot& snapshot)
{
    std::vector<platform::RefPtr<BookmarkEntry>> items;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        auto item = platform::makeRef<BookmarkEntry>(QString(), QString(), nullptr);
        const NaviSnapshot::Slot& entry = snapshot.entries[slot];
        if (entry.type != -1) {
            item->setTitle(entry.title.isNull() ? QLatin1String("") : entry.title);
            item->setUrl(entry.url.isNull() ? QLatin1String("") : entry.url);
        }
        items.push_back(item);
    }
    return items;
}
