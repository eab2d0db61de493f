#pragma once
#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

#include <QString>

// The stored site icon for an address (the favicon agent's, or the engine's
// icon store's); null when the site has none.
platform::RefPtr<ui::Image> favoriteIconForUrl(const QString& url);
