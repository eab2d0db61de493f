#include "downloads/ui/PdfPages.h"

#include "downloads/ui/PdfPagesModule.h"
#include "platform/core/DebugLog.h"

#include <QFileInfo>
#include <dlfcn.h>

namespace pdfpages {

namespace {

const char kModuleName[] = "brisenda_pdfpages.so";

// The module beside the program (the app's folder), else the build's app
// folder (tests and benches run from their own folders).
QStringList modulePlaces()
{
    QStringList places;
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    if (!exe.canonicalFilePath().isEmpty())
        places << QFileInfo(exe.canonicalFilePath()).absolutePath();
    places << QStringLiteral(BRISENDA_PDF_MODULE_DIR);
    return places;
}

const ModuleCalls* loadModule()
{
    for (const QString& place : modulePlaces()) {
        const QByteArray path = (place + QLatin1Char('/') + QLatin1String(kModuleName)).toLocal8Bit();
        if (!QFileInfo::exists(QString::fromLocal8Bit(path)))
            continue;
        // Kept for the process: pictures it drew may still be on screen.
        void* module = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            platform::debugLog("PDF module %s: %s", path.constData(), dlerror());
            return nullptr;
        }
        auto entry = reinterpret_cast<const ModuleCalls* (*)()>(dlsym(module, BRISENDA_PDF_PAGES_ENTRY));
        return entry ? entry() : nullptr;
    }
    platform::debugLog("PDF module %s not found", kModuleName);
    return nullptr;
}

// Loaded when the first PDF is opened: linked in, the PDF library and its
// own libraries were resident from the start though most runs open no PDF.
const ModuleCalls* calls()
{
    static const ModuleCalls* const loaded = loadModule();
    return loaded;
}

} // namespace

int pageCount(const QString& path)
{
    const ModuleCalls* module = calls();
    return module ? module->pageCount(path) : 0;
}

std::vector<QImage> render(const QString& path, int width, int maxPages)
{
    const ModuleCalls* module = calls();
    return module ? module->render(path, width, maxPages) : std::vector<QImage>();
}

} // namespace pdfpages
