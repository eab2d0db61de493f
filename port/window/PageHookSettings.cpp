/*
 * Keeps one process-wide list of named listeners and calls each in turn, on the caller's thread,
 * with a page and its settings record.
 */
#include "port/window/PageHookSettings.h"
#include "foundation/base/NamedEntries.h"

#include <QList>
#include <QPair>
#include <utility>

namespace {
using Entry = QPair<QString, PageHookSettingsListener>;

QList<Entry>& listeners()
{
    // Never deleted, so the list stays usable during static destruction at exit.
    static auto* registered = new QList<Entry>;
    return *registered;
}
} // namespace

void addPageHookSettingsListener(const QString& name, PageHookSettingsListener call)
{
    setNamedEntry(listeners(), name, std::move(call));
}

void notifyPageHookSettings(WebPageVq& page, const PageHookSettings& settings)
{
    // A copy: a listener may register or remove one.
    const QList<Entry> all = listeners();
    for (const Entry& entry : all)
        entry.second(page, settings);
}
