// The disk caches' own files: the page index, the sub-resource index and a
// site's metadata file. The first byte picks which file the rest becomes;
// reading keeps what is whole and never runs past a record.
#include "fuzz/FuzzSupport.h"
#include "net/cache/DiskCacheRW.h"
#include "net/cache/PageDiskCache.h"
#include "net/cache/SubResDiskCache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::scratchDataRoot();
    if (size == 0)
        return 0;
    const uint8_t which = data[0] % 3;
    ++data;
    --size;
    DiskCacheRW writer;
    switch (which) {
    case 0: {
        fuzz::writeFile(pageMetaDataDirectory() + QLatin1String(PageDiskCache::kIndexName), data, size);
        PageDiskCache pages(&writer);
        pages.loadIndex(QLatin1String(PageDiskCache::kIndexName));
        uint64_t used = 0;
        for (const PageCacheEntry& entry : pages.entries())
            used += entry.accountedBytes();
        fuzz::check(used == pages.used());
        pages.clear();
        break;
    }
    case 1: {
        fuzz::writeFile(subResourceMetaDataDirectory() + QLatin1String(SubResDiskCache::kIndexName), data, size);
        SubResDiskCache resources(&writer);
        resources.loadIndex(QLatin1String(SubResDiskCache::kIndexName));
        resources.contains(QStringLiteral("http://www.shop.com/a.css"));
        resources.clear();
        break;
    }
    default: {
        // One site named in the index; its metadata file is the input.
        const QByteArray index("shop|100|3\n");
        fuzz::writeFile(subResourceMetaDataDirectory() + QLatin1String(SubResDiskCache::kIndexName),
            reinterpret_cast<const uint8_t*>(index.constData()), size_t(index.size()));
        fuzz::writeFile(subResourceMetaDataDirectory() + QStringLiteral("shop.dat"), data, size);
        SubResDiskCache resources(&writer);
        resources.load();
        resources.findEntry(QStringLiteral("http://www.shop.com/a.css"));
        resources.loadBody(QStringLiteral("http://img.shop.com/b.png"));
        resources.clear();
        break;
    }
    }
    return 0;
}
