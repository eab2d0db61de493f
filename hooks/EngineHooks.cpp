#include "hooks/EngineHooks.h"

#include "hooks/DocumentFlags.h"
#include "hooks/PageHooksVq.h"
#include "hooks/documents/DocumentRewriters.h"

void installEngineHooks()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    IPageHooks::setFactory([](WebPageVq& page) { return std::make_unique<PageHooksVq>(page); });
    static DocumentFlagsRewriter* flags = new DocumentFlagsRewriter;
    ResponseRewriters::add(10, flags);
    DocumentFlags::installListener();
    installDocumentRewriters();
}
