#pragma once
#include <QString>

namespace VqNet {

// The standard lower-case text for an HTTP status code; for an unknown code
// the text of its class ("client error" for an unknown 4xx).
QString statusTextForCode(int code);

} // namespace VqNet
