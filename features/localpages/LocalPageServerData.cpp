/*
 * Hands received pages to the local page store and drops other server data, whose owning pointer
 * frees it when the call ends.
 */
#include "features/localpages/LocalPageServerData.h"
#include "features/localpages/LocalPageStore.h"

#include "services/proto/Message.h"

// Calling it again changes nothing while a receiver is registered.
void LocalPageServerData::install()
{
    static LocalPageServerData* receiver = new LocalPageServerData;
    if (!serverDataReceiver())
        setServerDataReceiver(receiver);
}

void LocalPageServerData::dispatchServerData(int, const QString&, std::unique_ptr<Message>)
{
}

void LocalPageServerData::cacheLocalPage(const QString& key, const Xhtml2& page)
{
    LocalPageStore::instance().cachedPage(key, page);
}
