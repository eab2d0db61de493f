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
// Whether a sub-resource may be written to disk: not an "ext:" or "file:"
// address, no "no-cache", "no-store" or "must-revalidate", not expired.
bool canStoreInDiskCache(const ResourceRequest& request, const ResourceResponse& response);
// A finished load: the main-frame document goes to the page cache (never a
// "no-store" one; mobilePage marks it for the mode that keeps only those);
// style sheets, scripts, images and fonts to the sub-resource cache when
// canStoreInDiskCache holds.
void storeFinishedLoad(const ResourceRequest& request, const ResourceResponse& response, const QByteArray& body,
    bool mainFrameDocument, bool mobilePage = false);
void storeFinishedLoad(DiskCacheManager& manager, const ResourceRequest& request, const ResourceResponse& response,
    const QByteArray& body, bool mainFrameDocument, bool mobilePage = false);
// Applies the DiskCacheMode setting as an engine window does when it applies
// its settings and sets up its page: mode, indexes once, capacity.
void applyDiskCacheMode(int mode);
