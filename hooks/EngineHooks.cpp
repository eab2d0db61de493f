#include "hooks/EngineHooks.h"

#include "hooks/DocumentFlags.h"
#include "hooks/PageHooksVq.h"
#include "engine/page/PageHooksBundle.h"
#include "engine/page/WebPageVq.h"
#include <QWebFrame>

void installEngineHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    IPageHooks::setFactory([](WebPageVq& page) { return std::make_unique<PageHooksVq>(page); });
    static DocumentFlagsRewriter* flags = new DocumentFlagsRewriter;
    ResponseRewriters::add(10, flags);
    static ImageSizeRewriter* sizes = new ImageSizeRewriter;
    ResponseRewriters::add(20, sizes);
    DocumentFlags::installListener();
    PageHooksBundle::registerReport(QStringLiteral("linkActivated"), { QMetaType::QString, QMetaType::Bool },
        [](QWebFrame* frame, const QVariantList& args) {
            auto* page = qobject_cast<WebPageVq*>(frame->page());
            if (auto* hooks = page ? static_cast<PageHooksVq*>(page->hooks()) : nullptr)
                hooks->noteLinkActivation(args.at(0).toString(), args.at(1).toBool());
        });
}
