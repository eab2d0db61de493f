#pragma once
#include "net/http/UrlRequest.h"
#include <QByteArray>
#include <QString>

namespace VqNet {

// A blocking load for the page engine's synchronous requests. It runs on a
// worker thread with a connection of its own while the calling (engine)
// thread waits without serving anything, so no nested event loop runs on the
// engine thread. The transfer time-out of the URL connection ends a silent
// transfer, and a wall-clock deadline (`[NetworkLimits] SyncLoadTimeout`,
// 60 s) ends any load, a trickling one too, as timed out.
// Redirects are followed on the same scheme, host and port only; another
// origin fails with UrlErrorBadServerResponse. A challenge is answered
// without a credential (the 401 is the answer).
struct SynchronousLoadResult {
    UrlResponse response;   // on failure: status 404, 401 or the error code
    QByteArray data;
    int errorCode = 0;      // 0 when it succeeded
    QString errorDomain;
    QString errorText;
};

SynchronousLoadResult loadSynchronously(const UrlRequest& request);

// The deadline in milliseconds; 0 or less puts back the configured one.
int synchronousLoadDeadline();
void setSynchronousLoadDeadline(int milliseconds);

} // namespace VqNet
