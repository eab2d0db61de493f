#pragma once
#include <QString>

#include "platform/ui/Image.h"

// A copy of each site's icon as a plain file in the caches' "Favicon" folder,
// one per host, taken from the engine's icon store. Main thread.
class FaviconAgent {
public:
    // The site's icon, or null.
    static platform::RefPtr<ui::Image> getFavoriteIcon(const QString& url);
    // The engine holds a new icon for the address: copy it (never replacing one).
    static void onCoreReceivedFavoriteIcon(const QString& url);

    static QString folder();
    // The host part, lower case; empty when the address can name no file.
    static QString keyOf(const QString& url);
    // The icon file for the address, copying the engine's when there is none.
    static QString iconFile(const QString& url);

private:
    static void copyEngineIcon(const QString& key, const QString& enginePath);
    static QString engineIconPath(const QString& url);
};
