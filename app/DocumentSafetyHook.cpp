/*
 * Has each new document's URL checked and passes the resulting level to the page's sink.
 * documentStarted() forgets the old level and withdraws from pending checks before it asks again;
 * the answer comes back through onResult().
 */
#include "app/DocumentSafetyHook.h"

#include "foundation/settings/CSettingManager.h"
#include "foundation/settings/SettingsSnapshot.h"
#include "services/safety/URLSafeManager.h"

namespace {
// While setting 82 holds this value, documents are not checked.
constexpr int kSkipCheck = 2;
}

DocumentSafetyHook::DocumentSafetyHook(LevelSink sink)
    : m_sink(std::move(sink))
{
}

void DocumentSafetyHook::install()
{
    IPageDocumentHook::setFactory([](LevelSink sink) -> std::unique_ptr<IPageDocumentHook> {
        return std::make_unique<DocumentSafetyHook>(std::move(sink));
    });
}

void DocumentSafetyHook::shutdownStep()
{
    URLSafeManager::shutdown();
}

void DocumentSafetyHook::documentStarted(const QUrl& url)
{
    // Unset rather than zero, so the first result is passed on even when its level is 0.
    m_level.reset();
    // The previous document's answer must not reach this one.
    if (URLSafeManager* manager = URLSafeManager::existingInstance())
        manager->dropClient(this);
    // Without a settings manager the check goes ahead.
    if (const CSettingManager* settings = CSettingManager::existingInstance()) {
        if (settings->snapshot()->values.page.pageValue == kSkipCheck)
            return;
    }
    URLSafeManager::instance().check(url, this);
}

void DocumentSafetyHook::onResult(const QString&, int level)
{
    // Repeats stop here: levels 1, 1, 3 reach the sink as 1, 3.
    if (m_level && *m_level == level)
        return;
    m_level = level;
    if (m_sink)
        m_sink(level);
}
