#pragma once
#include "foundation/thread/EngineCommandIds.h"
#include <QString>
#include <cstdint>
#include <memory>

class Message;
class Xhtml2;

// Server data on its way to the engine thread: engine command 106 carries
// {kind 0..7, name, owned message or none}; the navigation page goes by a
// posted engine call. Kinds: 0 app-center address, 1 ResAppStore, 2
// UnMessages, 3 in-page ads (sl) of a resource, 4 a removed resource, 5 the
// ad server address, 6 the ad placeholder limit, 7 PubParamData.
constexpr uint32_t serverDataCommandType = ecmd::ServerData;

// The engine-thread receiver of server data; the own page features register
// one. While none is registered, what arrives is freed.
class IServerDataReceiver {
public:
    virtual ~IServerDataReceiver() = default;
    // The message belongs to the receiver from here on.
    virtual void dispatchServerData(int kind, const QString& name, std::unique_ptr<Message> message) = 0;
    // A local page to keep under the key when none is kept yet (the message
    // is not kept).
    virtual void cacheLocalPage(const QString& key, const Xhtml2& page) = 0;
};

// Engine thread.
void setServerDataReceiver(IServerDataReceiver* receiver);
IServerDataReceiver* serverDataReceiver();

// Installs engine command 106; start-up calls it before the engine thread starts.
void registerServiceEngineCommands();

// Main thread: posts command 106 without a window; the message goes with it.
void postServerDataToEngine(int kind, const QString& name, std::unique_ptr<Message> message);
// Main thread: hands the page to the receiver on the engine thread.
void postLocalPageToEngine(const QString& key, std::unique_ptr<Xhtml2> page);
