#pragma once
#include "engine/network/RequestRoles.h"
#include "engine/page/FrameRecord.h"
#include "features/PageFeatureTags.h"
#include "features/elements/ElementHost.h"
#include "hooks/EngineHooks.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QWebFrame>

namespace featurestest {

// The engine's page hooks, the element host and the page features' tags,
// installed once per process as the browser's start installs them; call on
// the engine thread before opening the test's windows. The engine's hooks
// stay for the rest of the process once any test installed them, so every
// test that uses this runs with them, whatever ran before it.
inline void installPageFeatureTagsOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installEngineHooks();
    ElementHost::install();
    registerPageFeatureTags();
    installed = true;
}

// Markup shown as the engine window shows its own pages: as its own load
// (the link hooks refuse an unmarked move to an "ext:" address as a
// script's navigation) and, when local, as a page of the local page store.
inline void showOwnPage(QWebFrame* frame, const QByteArray& markup, const QString& mimeType, const QUrl& address, bool local = true)
{
    if (local)
        FrameRecords::instance().markLocalPage(frame);
    RequestRoles::instance().markOwnLoad(frame, address);
    frame->setContent(markup, mimeType, address);
}

} // namespace featurestest
