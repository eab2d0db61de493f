#pragma once
#include "foundation/thread/EngineCommandIds.h"
#include "net/http/CHttpRequest.h"
#include <cstdint>
#include <memory>

class NetworkTransWrapper;

// Record of engine command 60: start a shell-road transaction. A synchronous
// sender lends it and reads the result after the send. A posted start is the
// command's; it owns its request and carries the id drawn for it.
struct HttpStartPayload {
    VqNet::CHttpRequest* request = nullptr;
    NetworkTransWrapper* listener = nullptr;
    int32_t reserved = 1;
    int32_t result = -1;   // the transaction id, or -1
    uint8_t addDefaults = 0;
    int32_t id = 0;        // posted: the id the transaction takes
    // Posted: starts only once this transaction has ended (its socket back in
    // the pool), so a connection's next exchange goes out without a round
    // trip through the main thread. -1, or one already ended or gone: at once.
    int32_t after = -1;
    std::unique_ptr<VqNet::CHttpRequest> ownedRequest; // posted: `request` points to it
};

// Record of engine command 61: stop and delete a shell-road transaction. A
// synchronous sender lends it. A posted cancel is the command's, and owns the
// wrapper, freed with it (also when dropped unrun): by then the transaction
// that called it is gone.
struct HttpCancelPayload {
    int32_t id = -1;
    std::unique_ptr<NetworkTransWrapper> wrapper; // posted only
};

// Engine command types of the shell-side HTTP adapter.
constexpr uint32_t httpStartCommand = ecmd::HttpStart;
constexpr uint32_t httpCancelCommand = ecmd::HttpCancel;

void registerHttpEngineCommands();
// Engine thread: reads a held reply again (unknown ids do nothing).
void resumeShellTransaction(int32_t id);
// Engine thread: how many shell-road transactions are alive.
int liveShellTransactions();
