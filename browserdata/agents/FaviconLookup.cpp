/*
 * Forwards to the favicon agent, sparing callers its header.
 */
#include "browserdata/agents/FaviconLookup.h"

#include "browser/agents/FaviconAgent.h"

platform::RefPtr<ui::Image> favoriteIconForUrl(const QString& url)
{
    return FaviconAgent::getFavoriteIcon(url);
}
