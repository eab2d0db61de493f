#pragma once
#include "services/usdata/ServerDataCommand.h"

// The engine side of server data as far as the local page store takes it:
// a start page the user-data service received is kept under its key (a
// page already kept stays until the next start). Other server data is
// freed until its features register a receiver of their own, which then
// hands pages on to LocalPageStore::cachedPage itself. Engine thread.
class LocalPageServerData : public IServerDataReceiver {
public:
    // Registers the receiver unless one is registered already.
    static void install();

    void dispatchServerData(int kind, const QString& name, std::unique_ptr<Message> message) override;
    void cacheLocalPage(const QString& key, const Xhtml2& page) override;
};
