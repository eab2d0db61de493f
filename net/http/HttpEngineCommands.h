#pragma once
#include "net/http/CHttpRequest.h"
#include <cstdint>

class NetworkTransWrapper;

// Payload of engine command 60: start a shell-road transaction. The sender
// owns it and reads the result after the synchronous send.
struct HttpStartPayload {
    VqNet::CHttpRequest* request = nullptr;
    NetworkTransWrapper* listener = nullptr;
    int32_t reserved = 1;
    int32_t result = -1;   // the transaction id, or -1
    uint8_t addDefaults = 0;
};

// Engine command types of the shell-side HTTP adapter.
constexpr uint32_t httpStartCommand = 60;
constexpr uint32_t httpCancelCommand = 61; // payload: the id in an int32_t cell

void registerHttpEngineCommands();
// Engine thread: reads a held reply again (unknown ids do nothing).
void resumeShellTransaction(int32_t id);
// Engine thread: how many shell-road transactions are alive.
int liveShellTransactions();
