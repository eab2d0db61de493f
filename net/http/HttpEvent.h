#pragma once
#include "net/http/CHttpResponse.h"
#include "net/http/IHttpTransListener.h"
#include "net/http/ShellFlow.h"
#include <QByteArray>
#include <memory>

class NetworkTransWrapper;

// One event of a shell-side exchange on its way to the main thread, as the
// payload of a shell command of the same type. Made on the engine thread,
// freed on the main thread whether delivered or not.
struct HttpEvent {
    enum Type : int32_t { Response = 27, Progress = 28, Data = 29, Finished = 30, Error = 31 };

    Type type;
    VqNet::IHttpTransListener* listener;
    // The transaction that produced it and the wrapper that posted it: the
    // main thread delivers it only while that pair is still registered.
    int32_t id;
    const NetworkTransWrapper* wrapper;
    std::unique_ptr<VqNet::CHttpResponse> response; // Response
    QByteArray bytes;                               // Data; Error: the text
    int32_t length = 0;                             // Progress, Data
    int32_t code = 0;                               // Error
    FlowCredit credit;                              // Data: counted while it waits
};
