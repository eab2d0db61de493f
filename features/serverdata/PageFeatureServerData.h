#pragma once
#include "services/usdata/ServerDataCommand.h"

// Hands the server data of the user-data service to its owners on the
// engine thread: app lists and message counts to the app center, ad lists
// to the ad manager, page-business parameters to the network stack, and
// keeps the app-center address, the ad server prefix and the ad limit.
class PageFeatureServerData final : public IServerDataReceiver {
public:
    void dispatchServerData(int kind, const QString& name, std::unique_ptr<Message> message) override;
    void cacheLocalPage(const QString& key, const Xhtml2& page) override;
};
