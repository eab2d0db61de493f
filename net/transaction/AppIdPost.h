#pragma once
#include <QChar>
#include <QString>

class ResourceRequest;

// The ids of the app center's apps, which the app-center page's address is
// posted with; the page features register the source. Engine thread.
class IAppIdSource {
public:
    virtual ~IAppIdSource() = default;
    // The ids of kind 0 (mask bit 1) and kind 1 (mask bit 2) in list order,
    // joined by the separator; empty when there are none.
    virtual QString appIdList(int kindMask, QChar separator) const = 0;

    static void setSource(IAppIdSource* source); // not owned; null removes it
    static IAppIdSource* source();
};

namespace AppIdPost {

// Whether an "ext:" prefix asks for the app-id form post.
bool isAppIdPrefix(const QString& prefix);
// Makes the request the form post "as=" + the ids joined by "`"; without a
// source the ids are empty.
void apply(ResourceRequest& request);

} // namespace AppIdPost
