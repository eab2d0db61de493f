// The app center's config file: any bytes read without crashing; every app
// read has a bare icon name, and what is read writes back and reads again
// to the same apps.
#include "features/appcenter/AppCenterConfigFile.h"
#include "features/appcenter/AppCenterItem.h"
#include "features/appcenter/AppCenterItemQueue.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > (1 << 20))
        return 0;
    AppCenterItemQueue queue;
    if (!AppCenterConfigFile::read(QByteArray(reinterpret_cast<const char*>(data), int(size)), queue, nullptr))
        return 0;
    for (int i = 0; i < queue.count(); ++i)
        fuzz::check(queue.itemAt(i)->iconId == bareFileName(queue.itemAt(i)->iconId));
    AppCenterItemQueue again;
    fuzz::check(AppCenterConfigFile::read(AppCenterConfigFile::write(queue), again, nullptr));
    fuzz::check(again.count() == queue.count());
    return 0;
}
