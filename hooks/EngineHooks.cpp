/*
 * Connects the hooks to the engine: page hooks are made per page by a factory, while the rewriters
 * and the record listener are single objects shared by all pages. Link reports from scripts find
 * their way back to the hooks of the page that owns the frame.
 */
#include "hooks/EngineHooks.h"

#include "hooks/DocumentFlags.h"
#include "hooks/PageHooksVq.h"
#include "hooks/ScriptActions.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/WebPageVq.h"
#include <QWebFrame>
#include "hooks/documents/DocumentRewriters.h"

void installEngineHooks()
{
    // A second call would register the factory, rewriters and listener again.
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    IPageHooks::addFactory(QStringLiteral("engine"), [](WebPageVq& page) { return std::make_unique<PageHooksVq>(page); });
    static DocumentFlagsRewriter* flags = new DocumentFlagsRewriter;
    ResponseRewriters::add(10, flags);
    static ImageSizeRewriter* sizes = new ImageSizeRewriter;
    ResponseRewriters::add(20, sizes);
    DocumentFlags::installListener();
    PageHooksBundle::registerReport(QStringLiteral("linkActivated"), { QMetaType::QString, QMetaType::Bool },
        [](QWebFrame* frame, const QVariantList& args) {
            // A frame of another page class, or a page without these hooks, drops the report.
            auto* page = qobject_cast<WebPageVq*>(frame->page());
            if (auto* hooks = page ? page->hooksOf<PageHooksVq>() : nullptr)
                hooks->noteLinkActivation(args.at(0).toString(), args.at(1).toBool());
        });
    ScriptActions::install();
    installDocumentRewriters();
}
