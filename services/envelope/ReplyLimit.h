#pragma once
#include <cstdint>

// The largest reply body a server handler collects and the largest output of
// one inflation of a message body: [ServerLimits] ServerReplyMaxBytes of the
// bundle's defaults, else 8 MiB. A broken or hostile server cannot make the
// client hold more.
int64_t serverReplyLimit();
