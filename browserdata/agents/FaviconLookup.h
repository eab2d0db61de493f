#pragma once
#include "platform/core/RefPtr.h"
#include "platform/ui/Image.h"

#include <QString>

// The stored site icon for an address, read from the favicon folder; null
// when the site has none (or the icon store has not started).
platform::RefPtr<ui::Image> favoriteIconForUrl(const QString& url);
