#pragma once
#include "net/transaction/ResourceResponse.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

// A finished main-frame document, handed to the page cache. The file and the
// entry are both named by url.
struct CachedPageLoad {
    QString url;
    QByteArray data;
    QString encoding;  // the document's text encoding, may be null
    QString mimeType;  // served again with a hit
    bool hasDocument = true;
    bool mobilePage = false; // marked by the mobile-page detection
    std::optional<ResourceResponse> response;
};

// The engine's kinds of cached sub-resources, by number.
enum class CachedResourceType : uint32_t {
    Image = 0,
    StyleSheet = 1,
    Script = 2,
    Font = 3,
    XslStyleSheet = 4,
};

// A finished sub-resource, handed to the sub-resource cache.
struct CachedResourceLoad {
    QString url;
    CachedResourceType type = CachedResourceType::Image;
    QByteArray data;
    QString encoding; // null for images
    std::optional<ResourceResponse> response;
};
