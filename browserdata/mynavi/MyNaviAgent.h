#pragma once
#include "browserdata/agents/BookmarkEntry.h"
#include "port/pagefeatures/FeatureCommands.h"

#include <optional>
#include <vector>

// The navigation screens' view of the navigation model, which lives on the
// engine thread: each read is one snapshot the engine hands over (engine
// command 113); the main thread never touches the model. Main thread.
class MyNaviAgent {
public:
    static constexpr int kSlotCount = 10;

    // The model as it stands now; none when the engine did not take the
    // question up in time (a page's script holds it).
    static std::optional<NaviSnapshot> snapshot();
    // The first slot that shows nothing; the last slot when all show an entry.
    static int defaultPosToAddNavi(const NaviSnapshot& snapshot);
    static int defaultPosToAddNavi() { return defaultPosToAddNavi(snapshot().value_or(NaviSnapshot())); }
    // One item per slot; title and address set only for a slot that shows one.
    static std::vector<platform::RefPtr<BookmarkEntry>> myNaviItems(const NaviSnapshot& snapshot);
};
