#include "browserdata/agents/FaviconLookup.h"

#include "net/cache/IconManager.h"

platform::RefPtr<ui::Image> favoriteIconForUrl(const QString& url)
{
    IconManager* icons = IconManager::existingInstance();
    if (!icons || url.isEmpty())
        return nullptr;
    const QString path = icons->iconForUrl(url);
    if (path.isEmpty())
        return nullptr;
    return ui::Image::imageWithContentsOfFile(path);
}
