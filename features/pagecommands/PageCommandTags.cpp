/*
 * Decides, when a "vqf" element is bound, whether it becomes an ad slot or a general command
 * element. The choice is made from the attributes as they stand then, and an ad slot is registered
 * with AdManager before its controller is created.
 */
#include "features/pagecommands/PageCommandTags.h"

#include "features/ads/AdManager.h"
#include "features/ads/AdSlotController.h"
#include "features/elements/ElementHost.h"
#include "features/pagecommands/PageCommandController.h"

namespace {

// The type read before the first value, in attribute order; null when the
// value comes first or there is none.
QString typeAtValue(const QWebElement& element)
{
    QString type;
    for (const QString& name : element.attributeNames()) {
        const QString lower = name.toLower();
        if (lower == QLatin1String("type"))
            type = element.attribute(name);
        else if (lower == QLatin1String("value"))
            return type;
    }
    // A type without any value also ends here, so such an element becomes a command element even
    // if it names the ad slot type.
    return QString();
}

std::unique_ptr<ElementController> makeAdSlot(ElementHost& host, const QWebElement& element)
{
    const QString key = element.attribute(QStringLiteral("value"));
    AdManager& ads = AdManager::instance();
    const bool rotating = element.attribute(QStringLiteral("rotate")).compare(QLatin1String("auto"), Qt::CaseInsensitive) == 0;
    // Registration comes before the lookup below, so the slot is already known to the manager when
    // its list is requested.
    ads.registerSlot(key, rotating);
    if (rotating) {
        const AdList* list = ads.adItem(key);
        QWebElement box = element.document().findFirst(QStringLiteral("#appAdRect"));
        // A missing list counts like an empty one: the page's "#appAdRect" box is hidden, so no
        // empty frame remains.
        if ((!list || list->entryCount() == 0) && !box.isNull())
            box.setAttribute(QStringLiteral("style"), QStringLiteral("display:none"));
    }
    return std::make_unique<AdSlotController>(host, element, key);
}

} // namespace

void registerPageCommandTags()
{
    ElementHost::registerTag(QStringLiteral("vqf"), [](ElementHost& host, const QWebElement& element) -> std::unique_ptr<ElementController> {
        if (PageCommandController::isAdSlotType(typeAtValue(element)))
            return makeAdSlot(host, element);
        return std::make_unique<PageCommandController>(host, element);
    });
}
