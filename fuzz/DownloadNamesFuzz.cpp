// Names, sizes and queue lines from servers and files: whatever the text, a
// name that may become a file stays one component inside its folder.
#include "downloads/engine/DownloadFileTypes.h"
#include "downloads/engine/DownloadTask.h"
#include "downloads/engine/UrlInfo.h"
#include "fuzz/FuzzSupport.h"

namespace {
// An empty name passes all three checks, so callers may return one for input that yields no name.
void checkSafe(const QString& name)
{
    fuzz::check(!name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')));
    fuzz::check(name != QLatin1String("..") && name != QLatin1String("."));
    // The limit counts UTF-8 bytes, not characters: 100 three-byte characters make 300 and fail.
    // U+202E and U+2066 reorder displayed text, which could disguise a name's extension.
    fuzz::check(name.toUtf8().size() <= 255 && !name.contains(QChar(0x202E)) && !name.contains(QChar(0x2066)));
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), int(size));
    for (bool decode : { false, true })
        checkSafe(safeDispositionName(text, QString(), decode));
    // Raw extraction may still hold separators, so its result is not checked; only the crash-free
    // run counts.
    fileNameFromDisposition(text, QStringLiteral("gbk"), true);
    checkSafe(safeDownloadName(fileNameFromPath(text, QString())));
    fileSizeFromQuery(text);
    fileTypeForName(text);
    fuzz::check(fitDownloadName(text, QStringLiteral("(7)")).toUtf8().size() <= 255);
    UrlInfo info(text, text);
    checkSafe(info.fileName());
    downloadRequestUrl(text);
    DownloadTask task;
    if (task.parse(text)) {
        checkSafe(task.m_fileInfo.m_fileName);
        // One past m_end is allowed: with m_end 99, m_current may reach 100 but not 101.
        for (const auto& part : task.m_segmentInfo.m_partList)
            fuzz::check(part->m_current <= part->m_end + 1);
        task.serialize();
    }
    return 0;
}
