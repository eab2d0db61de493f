/*
 * Decides which items a long press offers and finds a page's stored menu again. populate works
 * from the gathered hit, asks the navigation model only about a slot, and takes the first branch
 * that fits: editable field, navigation slot, link without an image, image. An empty list is a
 * valid result. holds later tells whether a picked tag belongs to the stored list.
 */
#include "port/contextmenu/ContextMenuVq.h"

#include "port/pagefeatures/INavigationPageModel.h"

namespace {

bool hasScheme(const QString& address, const char* scheme)
{
    const QString prefix = QLatin1String(scheme) + QLatin1Char(':');
    return address.startsWith(prefix, Qt::CaseInsensitive);
}

ContextMenuItemCopy item(int tag, std::vector<QString> data = {})
{
    ContextMenuItemCopy made;
    made.tag = tag;
    made.data = std::move(data);
    return made;
}

} // namespace

ContextMenuVq* ContextMenuVq::of(QObject* page)
{
    // Found by name: the class has no meta object of its own to cast by.
    return page ? static_cast<ContextMenuVq*>(page->findChild<QObject*>(QLatin1String(kName), Qt::FindDirectChildrenOnly)) : nullptr;
}

bool ContextMenuVq::holds(int tag) const
{
    for (const ContextMenuItemCopy& i : m_items) {
        if (i.tag == tag)
            return true;
    }
    return false;
}

std::vector<ContextMenuItemCopy> ContextMenuVq::populate(const Hit& hit, int selectionMenuCount, INavigationPageModel* model)
{
    std::vector<ContextMenuItemCopy> items;
    const bool onNavi = hit.pageAddress.startsWith(QLatin1String("ext:lp:lp_navi"));
    // All items pass through here, so their enabled and checked states are set in one place; tags
    // without a case keep the defaults.
    auto append = [&](ContextMenuItemCopy i) {
        switch (i.tag) {
        case 1:
            i.enabled = !hit.linkAddress.isEmpty() && !hasScheme(hit.linkAddress, "javascript");
            break;
        case 100:
            i.enabled = !hit.editable || hit.hasSelection;
            break;
        case 101:
            i.checked = hit.selectionMode;
            break;
        case 209:
            i.enabled = hit.imageLoaded;
            break;
        case 211:
            i.enabled = hit.imageLoaded && hit.imageNaturalWidth >= 50;
            break;
        default:
            break;
        }
        items.push_back(std::move(i));
    };

    if (hit.editable) {
        append(item(100));
        // A count of 0 adds neither item, 1 adds only 213, and 2 or more adds 213 and 226.
        if (selectionMenuCount > 0) {
            append(item(213));
            if (selectionMenuCount != 1)
                append(item(226));
        }
        append(item(225));
        if (hit.focusedIsInput)
            append(item(224));
        append(item(220));
        return items;
    }
    if (hit.naviSlot >= 0) {
        INavigationPageModel::SlotItem slot;
        // Without a model or a known slot the menu stays empty; it does not fall back to the link
        // or image items.
        if (!model || !model->slotItem(hit.naviSlot, slot))
            return items;
        model->setCurrentSlot(hit.naviSlot);
        append(item(227, { slot.url }));
        if (slot.type == 0)
            append(item(229));
        else if (slot.type == 1)
            append(item(228));
        append(item(232));
        append(item(233));
        return items;
    }
    if (hit.imageAddress.isEmpty()) {
        const QString& link = hit.linkAddress;
        const bool webOrFile = hasScheme(link, "http") || hasScheme(link, "https") || hasScheme(link, "file");
        if (link.isEmpty() || (!webOrFile && !link.startsWith(QLatin1String("ext"), Qt::CaseInsensitive)))
            return items;
        append(item(1, { link }));
        append(item(218, { link }));
        if (!onNavi)
            append(item(105));
        append(item(101));
        if (!onNavi) {
            append(item(204));
            append(item(223, { link, hit.linkText }));
        }
        return items;
    }
    if (onNavi)
        return items;
    append(item(211));
    append(item(209, { hit.imageAddress }));
    // A script link under an image drops only the link items, whereas a script link without an
    // image gets no menu at all.
    if (!hit.linkAddress.isEmpty() && !hasScheme(hit.linkAddress, "javascript")) {
        append(item(1, { hit.linkAddress }));
        append(item(218, { hit.linkAddress }));
    }
    append(item(204));
    append(item(222, { hit.imageAddress }));
    return items;
}
