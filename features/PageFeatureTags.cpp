/*
 * Registers a factory for three page tags, then the page commands' own tags. Each factory builds a
 * controller from the host and element it is given and passes ownership to its caller.
 */
#include "features/PageFeatureTags.h"

#include "features/appcenter/AppBoxController.h"
#include "features/appcenter/AppItemController.h"
#include "features/elements/ElementHost.h"
#include "features/hometabs/HomeTabController.h"
#include "features/pagecommands/PageCommandTags.h"

void registerPageFeatureTags()
{
    // The lambda captures nothing, so it stays valid after this function returns.
    ElementHost::registerTag(QStringLiteral("vqappbox"), [](ElementHost& host, const QWebElement& element) {
        return std::make_unique<AppBoxController>(host, element);
    });
    ElementHost::registerTag(QStringLiteral("vqappitem"), [](ElementHost& host, const QWebElement& element) {
        return std::make_unique<AppItemController>(host, element);
    });
    ElementHost::registerTag(QStringLiteral("vqtab"), [](ElementHost& host, const QWebElement& element) {
        return std::make_unique<HomeTabController>(host, element);
    });
    registerPageCommandTags();
}
