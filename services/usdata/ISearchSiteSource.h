#pragma once
#include <QString>
#include <memory>

class SearchSite;

// Where the search bar's engines come from: the stored "sl_start_search"
// resource of the user data. Implemented by the user-data model.
class ISearchSiteSource {
public:
    virtual ~ISearchSiteSource() = default;
    // The stored search-site resource of that name, or null when none is stored.
    virtual std::unique_ptr<SearchSite> loadStoredSearchSite(const QString& name) = 0;
};
