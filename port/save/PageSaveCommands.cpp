/*
 * Runs the two save commands on the engine side and writes their outcome into the sender's record.
 * A page save builds a PageSaver for the window's page and lets it read resource bytes from the
 * page's store. An image save asks the registered image source, or the page's open context menu
 * when no source is set, and writes the bytes it gets to a file.
 */
#include "port/save/PageSaveCommands.h"

#include "foundation/thread/EngineCommand.h"
#include "foundation/thread/EngineCommandIds.h"
#include "foundation/thread/EngineCommandTable.h"
#include "port/contextmenu/ContextMenuVq.h"
#include "port/save/PageSaver.h"
#include "port/window/CWebView.h"
#include "port/window/PortEngineCommands.h"
#include "engine/network/PageResourceStore.h"
#include "engine/page/WebPageVq.h"

#include <mutex>

namespace {

// Allocated once and never freed, so it stays usable while other statics are being destroyed at
// exit.
std::function<ContextMenuImage(QWebPage&)>& menuImageSource()
{
    static auto* source = new std::function<ContextMenuImage(QWebPage&)>;
    return *source;
}

int runSavePage(EngineCommand& c)
{
    auto* record = c.payloadAs<SavePageRecord>();
    // Set first, so the return for a window without a page reports failure.
    record->result = false;
    if (!c.window || !c.window->page())
        return 1;
    WebPageVq& page = *c.window->page();
    PageSaver saver(page);
    // The bytes as the page received them, from its resource store.
    saver.setResourceBytes([&page](const QUrl& address) {
        const PageResourceStore::Resource* resource = page.resources().find(address);
        // An address the store does not hold gives empty bytes, and the saver then writes no file
        // for it.
        return resource ? resource->data : QByteArray();
    });
    record->result = saver.savePageToFolder(record->folder, record->name, record->type);
    return 1;
}

int runSaveImage(EngineCommand& c)
{
    auto* record = c.payloadAs<SaveImageFileRecord>();
    record->result = c.window && c.window->page()
        && PageSaveCommands::saveImageToFile(*c.window->page(), record->folder, record->fileName);
    return 1;
}

const EngineCommandEntry kSavePage { "savePage", true, true, runSavePage };
const EngineCommandEntry kSaveImage { "saveImage", true, true, runSaveImage };

} // namespace

void PageSaveCommands::setContextMenuImageSource(std::function<ContextMenuImage(QWebPage&)> source)
{
    // An empty function brings back the lookup through the open context menu.
    menuImageSource() = std::move(source);
}

// The image of the page's open context menu, with the bytes the page
// received for it.
static ContextMenuImage openMenuImage(QWebPage& page)
{
    ContextMenuVq* menu = ContextMenuVq::of(&page);
    auto* engine = qobject_cast<WebPageVq*>(&page);
    // The resource store belongs to WebPageVq, so another kind of page yields no image.
    if (!menu || !engine || menu->hit().imageAddress.isEmpty())
        return {};
    const QUrl address(menu->hit().imageAddress);
    const PageResourceStore::Resource* resource = engine->resources().find(address);
    return { address, resource ? resource->data : QByteArray() };
}

bool PageSaveCommands::saveImageToFile(QWebPage& page, const QString& folder, const QString& fileName)
{
    if (folder.isEmpty() || fileName.isEmpty())
        return false;
    const ContextMenuImage image = menuImageSource() ? menuImageSource()(page) : openMenuImage(page);
    // An image whose bytes are not in the store counts as a failure; nothing is fetched and no
    // empty file is left behind.
    if (image.address.isEmpty() || image.bytes.isEmpty())
        return false;
    const QString path = folder.endsWith(QLatin1Char('/')) ? folder + fileName : folder + QLatin1Char('/') + fileName;
    return PageSaver::writeBytesToFile(path, image.bytes);
}

void PageSaveCommands::registerCommands()
{
    registerPortCommand(ecmd::SavePage, &kSavePage);
    registerPortCommand(ecmd::SaveImage, &kSaveImage);
}
