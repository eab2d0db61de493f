/*
 * Turns one snapshot of the navigation model into what the screens need: a slot to suggest for a
 * new entry, or a list of display items. Both work on the snapshot passed in, so results taken
 * from the same one agree with each other.
 */
#include "browserdata/mynavi/MyNaviAgent.h"

#include "port/window/EngineWindowProxy.h"
#include "webview/view/WebViewWrapper.h"

#include <memory>

std::optional<NaviSnapshot> MyNaviAgent::snapshot()
{
    // The sender keeps the record's payload; a question the engine has not
    // taken up in time is dropped, never run later.
    auto out = std::make_unique<NaviSnapshot>();
    if (!EngineProxy::naviSnapshot(*out, WebViewWrapper::kEngineQuestionTimeout))
        return std::nullopt;
    return *out;
}

int MyNaviAgent::defaultPosToAddNavi(const NaviSnapshot& snapshot)
{
    for (int slot = 0; slot < kSlotCount; ++slot) {
        // Type -1 marks a free slot: with 0 to 2 taken and 3 free the answer is 3, with none free
        // it is 9.
        if (snapshot.entries[slot].type == -1)
            return slot;
    }
    return kSlotCount - 1;
}

std::vector<platform::RefPtr<BookmarkEntry>> MyNaviAgent::myNaviItems(const NaviSnapshot& snapshot)
{
    std::vector<platform::RefPtr<BookmarkEntry>> items;
    // Free slots get a blank item too, so an item's index equals its slot number.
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
