#pragma once
#include <QByteArray>

class DiskCacheManager;
class ResourceRequest;
class ResourceResponse;

// How finished loads reach the disk caches. The engine's own page and memory
// caches cannot be reached, so the reply of each load hands its body over
// here when the load ends.

// Whether a load of this request may be stored, so that the reply keeps a
// copy of its body only then.
bool diskCacheWantsLoad(const ResourceRequest& request);
// A finished load: the main-frame document goes to the page cache; style
// sheets, scripts, images and fonts to the sub-resource cache.
void storeFinishedLoad(const ResourceRequest& request, const ResourceResponse& response, const QByteArray& body,
    bool mainFrameDocument);
void storeFinishedLoad(DiskCacheManager& manager, const ResourceRequest& request, const ResourceResponse& response,
    const QByteArray& body, bool mainFrameDocument);
// Applies the DiskCacheMode setting as an engine window does when it applies
// its settings and sets up its page: mode, indexes once, capacity.
void applyDiskCacheMode(int mode);
