#pragma once

class DownloadAdSet;
class SearchSite;

// Listener of the user-data service's outcomes (the start-up handler).
class UsDataListener {
public:
    virtual ~UsDataListener() = default;
    // The download-ad set was rebuilt.
    virtual void onUsDataAdList(DownloadAdSet* set) = 0;
    // A reply was unpacked and applied.
    virtual void onUsDataSucceeded() = 0;
    // A request failed or its reply did not unpack.
    virtual void onUsDataFailed() = 0;
    // A search-engine list arrived (borrowed for the call).
    virtual void onUsDataSearchSite(SearchSite* site) = 0;
};
