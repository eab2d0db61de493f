#pragma once
#include "engine/network/RequestRoles.h"
#include <QString>

class QNetworkRequest;

// The fields the system puts on every engine request over HTTP or HTTPS.
namespace RequestHeaders {

// The documents' Accept: built once per process, on first use, from the
// accept mark and platform code the settings hold then.
QString acceptString();
// Forgets the built string (tests only).
void resetAcceptString();

// Documents get the own Accept; every request the encoding, connection and
// language fields; scripts ("*/*" with a ".js" path) the XHR mark while the
// page's proxy mode is on.
void apply(const RequestRoleInfo& role, QNetworkRequest& request, bool proxyMode);

} // namespace RequestHeaders
